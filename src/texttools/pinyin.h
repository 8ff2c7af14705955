#pragma once
// Chinese text to Hanyu Pinyin: words by their own reading, every other
// character by its most common one.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "text/word_trie.h"

namespace pm {

// Readings of the GB 2312 Chinese characters (lead byte B0-F7, trail A1-FE):
// up to three per character, most common first, lower case, no tones (u-umlaut
// written v). Built once from the table embedded in the program.
class PinyinTable {
 public:
  static constexpr int kMaxReadings = 3;

  static const PinyinTable& Instance();

  // Builds a table from the text form of the embedded data (one line per code
  // B0A1..F7FE, readings separated by spaces).
  explicit PinyinTable(std::string_view data);

  // Number of readings of the double-byte character lead+trail (0: none).
  int ReadingCount(unsigned char lead, unsigned char trail) const;
  // Reading `index` (0 = most common); empty when there is none.
  std::string_view Reading(unsigned char lead, unsigned char trail, int index = 0) const;

 private:
  friend Text ToPinyin(std::string_view, int, bool, std::string_view);
  static constexpr int kLeads = 0xF7 - 0xB0 + 1;
  static constexpr int kTrails = 0xFE - 0xA1 + 1;
  static int Slot(unsigned char lead, unsigned char trail) {
    if (lead < 0xB0 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return -1;
    return (lead - 0xB0) * kTrails + (trail - 0xA1);
  }

  struct Entry {
    std::array<std::string_view, kMaxReadings> readings;
    int count = 0;
  };
  std::array<Entry, kLeads * kTrails> entries_{};
};

// Words of two or more GB 2312 characters that do not read as their
// characters' first readings (银行 yin hang, 长大 zhang da), each with the
// reading of every character. Built once from the table embedded in the
// program.
class PinyinWords {
 public:
  static const PinyinWords& Instance();
  // The embedded table: one word per line, the word, then the reading of each
  // of its characters after one space.
  static std::string_view BuiltInData();

  // Builds from that text form, which must outlive the table. A line whose
  // reading count differs from its character count is left out; of equal
  // words the first counts.
  explicit PinyinWords(std::string_view data);

  std::size_t WordCount() const { return trie_.WordCount(); }

  struct Match {
    std::size_t end = 0;                        // after the word; 0: none
    const std::string_view* readings = nullptr;  // one per character
  };
  // The longest word that starts at text[start] and ends by text[end].
  Match Longest(std::string_view text, std::size_t start, std::size_t end) const {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    WordTrie::Match m = trie_.Longest(s, end, start, GbCodeAt, 2);
    if (m.word < 0) return {};
    return Match{m.end, readings_.data() + firstReading_[static_cast<std::size_t>(m.word)]};
  }

 private:
  WordTrie trie_;
  std::vector<std::uint32_t> firstReading_;  // word index -> its first reading in readings_
  std::vector<std::string_view> readings_;
};

// Converts `text` to pinyin: at each position the longest word of
// PinyinWords gives the readings of its characters; a GB 2312 character that
// no word covers gets its first reading.
// style: 0 gives empty text; 1 the first reading of the whole text gets an
// upper-case first letter; 2 every reading does; 3 every reading in capitals;
// any other value lower case. `initialsOnly` cuts each reading to its first
// letter. `separator` goes between two converted characters and between a
// converted one and an unconverted neighbour, never at a line's ends.
// Lines end at LF (a CR before it is dropped) and come out joined by CR LF;
// a final line break is not kept. Other characters pass unchanged.
// On the window's thread pending window events are processed every 20 ms.
Text ToPinyin(std::string_view text, int style, bool initialsOnly, std::string_view separator);

}  // namespace pm
