#pragma once
// Chinese text to Hanyu Pinyin, character by character.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text.h"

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
  static int Slot(unsigned char lead, unsigned char trail);

  struct Entry {
    std::array<std::string_view, kMaxReadings> readings;
    int count = 0;
  };
  std::array<Entry, kLeads * kTrails> entries_{};
};

// Converts `text` with the first reading of each GB 2312 character.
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
