#include "texttools/pinyin.h"

#include <gtest/gtest.h>
#include <QTimer>

#include <cstdio>

#include "platform/charset.h"

extern "C" const char pm_test_polyphonic_words[];
extern "C" const char pm_test_polyphonic_words_end[];

namespace pm {
namespace {

// The lines of a text, without the line breaks.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    lines.push_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return lines;
}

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

TEST(PinyinWords, LongestWordAtAPositionWithinTheGivenEnd) {
  // Readings made up, to tell the words apart.
  const Text data = Gb("银行 a b\n银行行长 c d e f\n行长 g h\n行长 x y\n长大 z\n重庆\n") + "\xB0\xA1 p\n";
  const PinyinWords words(data);
  EXPECT_EQ(words.WordCount(), 3u);  // the repeat, the short reading, the bare and the one-character line go
  const Text text = Gb("银行行长");
  PinyinWords::Match m = words.Longest(text, 0, text.size());
  ASSERT_EQ(m.end, 8u);
  EXPECT_EQ(m.readings[0], "c");
  EXPECT_EQ(m.readings[3], "f");
  m = words.Longest(text, 0, 6);  // the end cuts the long word off
  ASSERT_EQ(m.end, 4u);
  EXPECT_EQ(m.readings[1], "b");
  m = words.Longest(text, 4, text.size());
  ASSERT_EQ(m.end, 8u);
  EXPECT_EQ(m.readings[0], "g");  // the first of two equal words counts
  EXPECT_EQ(words.Longest(text, 6, text.size()).end, 0u);
  EXPECT_EQ(words.Longest(Gb("长大"), 0, 4).end, 0u);
}

TEST(ToPinyin, WordsReadAsWordsInEveryStyle) {
  struct Case {
    const char* in;
    int style;
    bool initials;
    const char* separator;
    const char* expected;
  } cases[] = {
      {"重庆", 4, false, " ", "chong qing"},
      {"重庆", 2, false, " ", "Chong Qing"},
      {"重庆", 3, false, " ", "CHONG QING"},
      {"重庆", 1, false, " ", "Chong qing"},
      {"重庆", 4, true, "", "cq"},
      {"重庆", 3, true, "-", "C-Q"},
      // The longest word at each position: 银行 then 行长.
      {"银行行长", 4, false, " ", "yin hang hang zhang"},
      {"他长大了，爱好音乐。", 4, false, " ", "ta zhang da le ， ai hao yin yue 。"},
      {"重要", 4, false, "-", "zhong-yao"},
      // A character that no word covers keeps its first reading.
      {"行长长", 4, false, " ", "hang zhang chang"},
      {"长", 4, false, " ", "chang"},
      // A word does not reach over a line break or another character.
      {"重\n庆", 4, false, " ", "zhong\r\nqing"},
      {"银a行", 4, false, "", "yinaxing"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GbToUtf8(ToPinyin(Gb(c.in), c.style, c.initials, c.separator)), c.expected)
        << c.in << " style " << c.style << " initials " << c.initials;
}

TEST(ToPinyin, ReadsCommonPolyphonicWordsAsADictionaryDoes) {
  // tests/texttools/polyphonic_words.txt: a word, then its dictionary reading.
  std::string_view list(pm_test_polyphonic_words,
                        static_cast<std::size_t>(pm_test_polyphonic_words_end - pm_test_polyphonic_words));
  int total = 0, right = 0;
  std::string misses;
  for (std::string_view line : Lines(list)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string_view::npos) << line;
    ++total;
    Text got = GbToUtf8(ToPinyin(Gb(line.substr(0, space)), 4, false, " "));
    if (got == line.substr(space + 1)) {
      ++right;
    } else {
      misses += "  " + std::string(line) + " -> " + got + "\n";
    }
  }
  ASSERT_GE(total, 200);
  const double share = 100.0 * right / total;
  std::printf("polyphonic words read right: %d of %d (%.1f %%)\n%s", right, total, share, misses.c_str());
  EXPECT_GE(share, 98.0);
}

TEST(ToPinyin, EveryWordOfTheTableRoundTrips) {
  const PinyinTable& table = PinyinTable::Instance();
  std::size_t lines = 0;
  for (std::string_view line : Lines(PinyinWords::BuiltInData())) {
    ++lines;
    std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string_view::npos) << GbToUtf8(line);
    std::string_view word = line.substr(0, space);
    // Only GB 2312 characters, so that every one of them has a reading.
    for (std::size_t i = 0; i + 1 < word.size(); i += 2)
      ASSERT_GE(table.ReadingCount(word[i], word[i + 1]), 1) << GbToUtf8(line);
    ASSERT_EQ(ToPinyin(word, 4, false, " "), line.substr(space + 1)) << GbToUtf8(line);
  }
  EXPECT_EQ(PinyinWords::Instance().WordCount(), lines);
  EXPECT_GT(lines, 5000u);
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
