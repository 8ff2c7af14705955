#pragma once
// Random groups of digits and Latin letters or of Chinese characters, as the
// random text generator makes them. Draws use the program's one generator
// (pm::Random), so a fixed seed repeats a sequence.
#include <atomic>
#include <functional>
#include <string_view>

#include "platform/text.h"

namespace pm {

// The character classes a digit-and-letter group may use. With none chosen
// the group is made of upper-case letters.
struct LetterClasses {
  bool digits = false;
  bool lower = true;
  bool upper = true;
};

// `length` characters; each one's class is drawn uniformly among the chosen
// classes, then the character uniformly within its class (0-9, a-z, A-Z).
// With `fullWidth` the group comes out in full-width forms.
Text RandomLetterGroup(int length, LetterClasses classes, bool fullWidth);

// Every ASCII digit and letter replaced by its full-width form; everything
// else unchanged.
Text ToFullWidth(std::string_view text);

// `length` characters of `list` (GBK, two bytes per character), each drawn
// uniformly from the whole list. Empty for an empty list.
Text RandomChineseGroup(int length, std::string_view list);

// Simplified to traditional Chinese (OpenCC's s2t), GBK in and GBK out. A
// character whose traditional form has no GBK code stays as it was; other
// characters pass unchanged. Thread-safe.
Text ToTraditional(const Text& gbk);

// A group length drawn between both bounds, both included (negative bounds
// count as 0, reversed bounds are swapped); 0 gives 8.
int DrawGroupLength(int from, int to);

// `groups` groups of drawn length made by `makeGroup`, joined by CR LF, no
// line break at the end. The installed event pump runs before each group (so
// the window stays responsive and a stop click can come in); `stop` is tested
// after each group and, once set, ends the loop with the groups made so far.
Text GenerateGroups(int from, int to, int groups, const std::function<Text(int length)>& makeGroup,
                    const std::atomic<bool>& stop);

}  // namespace pm
