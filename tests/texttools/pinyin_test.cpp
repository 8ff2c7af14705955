#include "texttools/pinyin.h"

#include <gtest/gtest.h>
#include <QTimer>

#include "platform/charset.h"

namespace pm {
namespace {

bool LowerLetters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < 'a' || c > 'z') return false;
  return true;
}

TEST(PinyinTable, EveryGb2312CharacterHasLowerCaseReadings) {
  const PinyinTable& table = PinyinTable::Instance();
  int characters = 0;
  for (int lead = 0xB0; lead <= 0xF7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      int count = table.ReadingCount(lead, trail);
      bool unassigned = lead == 0xD7 && trail >= 0xFA;  // the five empty codes of GB 2312
      if (unassigned) {
        EXPECT_EQ(count, 0) << std::hex << lead << trail;
        continue;
      }
      ++characters;
      ASSERT_GE(count, 1) << std::hex << lead << trail;
      ASSERT_LE(count, PinyinTable::kMaxReadings);
      for (int k = 0; k < count; ++k) EXPECT_TRUE(LowerLetters(table.Reading(lead, trail, k)));
      EXPECT_TRUE(table.Reading(lead, trail, count).empty());
    }
  }
  EXPECT_EQ(characters, 6763);
  // Outside B0-F7 / A1-FE nothing has a reading: punctuation, GBK extensions.
  for (auto [lead, trail] : {std::pair{0xA3, 0xAC}, {0x81, 0x40}, {0xB0, 0xA0}, {0xF8, 0xA1}, {0xB0, 0xFF}})
    EXPECT_EQ(PinyinTable::Instance().ReadingCount(lead, trail), 0) << std::hex << lead << trail;
}

TEST(PinyinTable, MostCommonReadingComesFirst) {
  const PinyinTable& table = PinyinTable::Instance();
  struct {
    const char* character;
    const char* first;
  } cases[] = {{"中", "zhong"},
               {"行", "xing"},
               {"长", "chang"},
               {"的", "de"},
               {"乐", "le"},
               // simplified forms that are rare traditional characters of their own
               {"关", "guan"},
               {"业", "ye"},
               {"种", "zhong"},
               {"叶", "ye"},
               {"绿", "lv"}};
  for (const auto& c : cases) {
    Text gb = Gb(c.character);
    ASSERT_EQ(gb.size(), 2u);
    EXPECT_EQ(table.Reading(gb[0], gb[1]), c.first) << c.character;
  }
  Text hang = Gb("行");
  EXPECT_EQ(table.Reading(hang[0], hang[1], 1), "hang");
}

TEST(PinyinTable, ParsesItsTextForm) {
  // Line 1 is B0A1, line 3 is B0A3; at most three readings are kept.
  PinyinTable table("a\n\nbb cc dd ee\n");
  EXPECT_EQ(table.Reading(0xB0, 0xA1), "a");
  EXPECT_EQ(table.ReadingCount(0xB0, 0xA2), 0);
  EXPECT_EQ(table.ReadingCount(0xB0, 0xA3), 3);
  EXPECT_EQ(table.Reading(0xB0, 0xA3, 2), "dd");
  EXPECT_EQ(table.ReadingCount(0xB0, 0xA4), 0);
}

TEST(ToPinyin, StylesAndInitials) {
  struct Case {
    int style;
    bool initials;
    const char* separator;
    const char* expected;
  } cases[] = {
      {4, false, " ", "zhong guo"}, {2, false, " ", "Zhong Guo"}, {3, false, " ", "ZHONG GUO"},
      {1, false, " ", "Zhong guo"}, {4, true, "", "zg"},          {9, false, " ", "zhong guo"},
      {-1, false, "", "zhongguo"},  {3, true, "", "ZG"},          {2, true, "-", "Z-G"},
      {1, true, "", "Zg"},          {0, false, " ", ""},
  };
  const Text in = Gb("中国");
  for (const auto& c : cases)
    EXPECT_EQ(ToPinyin(in, c.style, c.initials, c.separator), c.expected)
        << "style " << c.style << " initials " << c.initials;
}

TEST(ToPinyin, SeparatorsBetweenConvertedAndUnconvertedCharacters) {
  struct Case {
    const char* in;
    const char* separator;
    const char* expected;
  } cases[] = {
      {"abc中", "-", "abc-zhong"},   {"1中2", "-", "1-zhong-2"},
      {"中a国", "-", "zhong-a-guo"}, {"中，国", "-", "zhong-，-guo"},  // full-width punctuation has no reading
      {"ab cd", "-", "ab cd"},       {"中国人", "、", "zhong、guo、ren"},
      {"丂中", "-", "丂-zhong"},  // GBK outside GB 2312 (lead 81) stays as it is
      {"中", "-", "zhong"},          {"", "-", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GbToUtf8(ToPinyin(Gb(c.in), 4, false, Gb(c.separator))), c.expected) << c.in;

  // The unassigned code D7FA and a lead byte cut off at the end pass unchanged.
  EXPECT_EQ(ToPinyin(Gb("中") + "\xD7\xFA", 4, false, "-"), "zhong-\xD7\xFA");
  EXPECT_EQ(ToPinyin(Gb("中") + "\xB0", 4, false, "-"), "zhong-\xB0");
}

TEST(ToPinyin, LinesComeOutWithCrLfAndNoFinalBreak) {
  struct Case {
    const char* in;
    int style;
    const char* expected;
  } cases[] = {
      {"中\n国", 1, "Zhong\r\nguo"},         // style 1 counts across lines
      {"ab\r\n中国", 1, "ab\r\nZhong guo"},  // unconverted characters do not count
      {"中\r\n国\r\n", 4, "zhong\r\nguo"},
      {"中\n\n国\n\n", 4, "zhong\r\n\r\nguo\r\n"},
      {"中 \r国", 4, "zhong  \r guo"},  // a lone CR is an ordinary character
      {"\n", 4, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GbToUtf8(ToPinyin(Gb(c.in), c.style, false, " ")), c.expected) << c.in;
}

TEST(ToPinyin, LongConversionOnTheWindowThreadProcessesEvents) {
  Text line = Gb("中华人民共和国是一个历史悠久的国家");
  Text text;
  while (text.size() < (24u << 20)) text += line;  // well over 20 ms of work
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  Text out = ToPinyin(text, 2, true, "");
  EXPECT_TRUE(fired);
  EXPECT_EQ(out.substr(0, 7), "ZHRMGHG");
}

}  // namespace
}  // namespace pm
