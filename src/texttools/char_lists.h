#pragma once
// The built-in lists of Chinese characters that random Chinese text is drawn
// from, embedded in the program (data/chars_*.txt, made by
// tools/gen_char_lists.py).
#include <string_view>

namespace pm {

// Number of lists: 0 the 498 most frequently used characters (most frequent
// first), 1 the 2,500 frequently used and 2 the 1,000 less frequently used
// characters of the common-character list of 1988, in that list's order.
inline constexpr int kCharacterListCount = 3;

// GBK bytes of list `index`, two per character, every character once, no
// line break. Empty for an index outside 0..2.
std::string_view CharacterList(int index);

}  // namespace pm
