// Character lists, random groups, traditional conversion and the group loop.
#include "texttools/random_text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/gbtext.h"
#include "support/test_event_pump.h"
#include "texttools/char_lists.h"

namespace pm {
namespace {

TEST(CharacterLists, HaveTheirSizesAndEveryCharacterOnceInGbk) {
  const struct {
    int list;
    // Counted in characters. The list holds two bytes for each, so 498 characters are 996 bytes.
    std::size_t size;
    const char* first;
    const char* last;
  } cases[] = {{0, 498, "的", "严"}, {1, 2500, "一", "罐"}, {2, 1000, "匕", "矗"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string_view list = CharacterList(c.list);
    ASSERT_EQ(list.size(), c.size * 2);
    std::set<std::string_view> seen;
    for (std::size_t at = 0; at < list.size(); at += 2) {
      const std::string_view ch = list.substr(at, 2);
      // Plain char may be signed, and a byte such as 0x81 would then be negative and fail the
      // range check below.
      const auto lead = static_cast<unsigned char>(ch[0]);
      const auto trail = static_cast<unsigned char>(ch[1]);
      ASSERT_TRUE(lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F)
          << "not a double-byte GBK code at " << at / 2;
      // The range check proves only the shape of the code. A code with no character assigned would
      // not survive the way to UTF-8 and back.
      ASSERT_EQ(Utf8ToGb(GbToUtf8(ch)), ch) << "no character at " << at / 2;
      EXPECT_TRUE(seen.insert(ch).second) << "twice: " << GbToUtf8(ch);
    }
    // The first and last characters pin the order of the list and show that it is not shifted by a
    // byte.
    EXPECT_EQ(list.substr(0, 2), Gb(c.first));
    EXPECT_EQ(list.substr(list.size() - 2), Gb(c.last));
  }
  EXPECT_TRUE(CharacterList(3).empty());
  EXPECT_TRUE(CharacterList(-1).empty());
}

// Share of digits, lower and upper case letters among many drawn characters.
struct Shares {
  double digits = 0, lower = 0, upper = 0;
};

Shares DrawShares(LetterClasses classes) {
  // A fixed seed repeats the same draws on each run, so the tolerances of the caller cannot fail
  // by chance now and then.
  Random::Seed(20240601);
  int digits = 0, lower = 0, upper = 0, total = 0;
  for (int g = 0; g < 3000; ++g) {
    for (char c : RandomLetterGroup(10, classes, false)) {
      ++total;
      if (c >= '0' && c <= '9') {
        ++digits;
      } else if (c >= 'a' && c <= 'z') {
        ++lower;
      } else if (c >= 'A' && c <= 'Z') {
        ++upper;
      } else {
        // The stray character still counts in the total, so the length check below stays
        // independent of this failure.
        ADD_FAILURE() << "unexpected character " << int(c);
      }
    }
  }
  EXPECT_EQ(total, 30000);
  return {double(digits) / total, double(lower) / total, double(upper) / total};
}

TEST(RandomLetterGroup, ClassesFollowTheTickedBoxes) {
  // The class is drawn first, with equal chances, and then the character. An even draw over the 62
  // characters would give digits a share of 10/62, about 0.16, instead of a third.
  const double third = 1.0 / 3;
  const struct {
    bool digits, lower, upper;
    Shares expected;
  } cases[] = {
      {true, true, true, {third, third, third}}, {false, true, true, {0, 0.5, 0.5}}, {true, false, true, {0.5, 0, 0.5}},
      {true, true, false, {0.5, 0.5, 0}},        {true, false, false, {1, 0, 0}},    {false, true, false, {0, 1, 0}},
      {false, false, true, {0, 0, 1}},           {false, false, false, {0, 0, 1}},  // nothing ticked still gives upper
                                                                                    // case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.digits << c.lower << c.upper);
    const Shares got = DrawShares({c.digits, c.lower, c.upper});
    // With 30000 draws the standard deviation of a share of one half is about 0.003, so 0.015
    // leaves roughly five of them.
    EXPECT_NEAR(got.digits, c.expected.digits, 0.015);
    EXPECT_NEAR(got.lower, c.expected.lower, 0.015);
    EXPECT_NEAR(got.upper, c.expected.upper, 0.015);
    // A class that is not allowed never appears at all.
    EXPECT_EQ(got.digits == 0, c.expected.digits == 0);
    // Exact zero is needed here: the tolerance above would let up to 450 stray characters of 30000
    // pass.
    EXPECT_EQ(got.lower == 0, c.expected.lower == 0);
    EXPECT_EQ(got.upper == 0, c.expected.upper == 0);
  }
}

TEST(RandomLetterGroup, EveryCharacterOfEachClassCanAppear) {
  Random::Seed(7);
  std::set<char> seen;
  // 16000 characters are drawn. A single letter has a chance of 1/3 * 1/26 per draw, so it is
  // expected about 205 times, and a missing one means that it cannot be drawn.
  for (int g = 0; g < 2000; ++g)
    for (char c : RandomLetterGroup(8, {true, true, true}, false)) seen.insert(c);
  EXPECT_EQ(seen.size(), 62u);
}

TEST(FullWidth, DigitsAndLettersBecomeFullWidthAndTheRestStays) {
  EXPECT_EQ(ToFullWidth("a0Z9z"), Gb("ａ０Ｚ９ｚ"));
  EXPECT_EQ(ToFullWidth(Gb("中 x-~")), Gb("中 ｘ-~"));
  Random::Seed(3);
  const Text group = RandomLetterGroup(6, {true, true, true}, true);
  ASSERT_EQ(group.size(), 12u);
  const std::string utf8 = GbToUtf8(group);
  // Full-width digits and letters share the lead byte A3 in GBK, so looking at every second byte
  // is enough.
  for (std::size_t at = 0; at < group.size(); at += 2) EXPECT_EQ(group[at], '\xA3') << utf8;
}

TEST(RandomChineseGroup, DrawsEveryCharacterOfTheListTheLastOneIncluded) {
  Random::Seed(11);
  for (int index = 0; index < kCharacterListCount; ++index) {
    SCOPED_TRACE(index);
    const std::string_view list = CharacterList(index);
    const std::size_t size = list.size() / 2;
    std::map<std::string_view, int> counts;
    // Starting each character at zero serves both checks: a drawn character without an entry is
    // foreign to the list, and an entry still at zero was not drawn.
    for (std::size_t at = 0; at < list.size(); at += 2) counts[list.substr(at, 2)] = 0;
    // Forty draws per character on average, two bytes each, hence size * 80 bytes below. An index
    // range that stops one short would leave the last character at zero.
    const Text drawn = RandomChineseGroup(static_cast<int>(size * 40), list);
    ASSERT_EQ(drawn.size(), size * 80);
    for (std::size_t at = 0; at < drawn.size(); at += 2) {
      auto it = counts.find(std::string_view(drawn).substr(at, 2));
      ASSERT_TRUE(it != counts.end()) << "not from the list";
      ++it->second;
    }
    for (const auto& [ch, count] : counts) EXPECT_GT(count, 0) << GbToUtf8(ch) << " never came";
  }
  EXPECT_TRUE(RandomChineseGroup(5, {}).empty());
}

TEST(Traditional, ConvertsToGbkAndKeepsWhatGbkCannotHold) {
  // The same simplified character can need different forms: 发 becomes 發 in 发展 but 髮 in 头发, so the
  // conversion has to look at the word.
  const struct {
    const char* simplified;
    const char* traditional;
  } cases[] = {
      {"中国发展", "中國發展"},
      {"头发", "頭髮"},
      // The traditional form of 鲃 (U+4C3E) lies outside GBK: it stays simplified.
      {"鱼鲃", "魚鲃"},
      {"ab1 这", "ab1 這"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToTraditional(Gb(c.simplified)), Gb(c.traditional)) << c.simplified;
}

TEST(Traditional, ListCharactersStayDoubleByte) {
  for (int index = 0; index < kCharacterListCount; ++index) {
    const Text converted = ToTraditional(Text(CharacterList(index)));
    EXPECT_EQ(converted.size(), CharacterList(index).size()) << index;
  }
}

TEST(GroupLength, DrawsWithinTheRangeAndGivesEightForZero) {
  const struct {
    // Bounds may come in either order. A drawn 0 turns into 8, so 0..2 gives 1, 2 or 8, and -2..1
    // is first raised to 0..1 and gives 1 or 8.
    int from, to;
    std::set<int> expected;
  } cases[] = {
      {3, 5, {3, 4, 5}}, {5, 3, {3, 4, 5}}, {0, 0, {8}}, {-4, -1, {8}},  // negative bounds count as 0
      {0, 2, {1, 2, 8}}, {-2, 1, {1, 8}},
  };
  Random::Seed(5);
  for (const auto& c : cases) {
    std::set<int> seen;
    // At most three values are possible per case, so 300 draws show them all, and comparing whole
    // sets also catches a length outside the range.
    for (int i = 0; i < 300; ++i) seen.insert(DrawGroupLength(c.from, c.to));
    EXPECT_EQ(seen, c.expected) << c.from << ".." << c.to;
  }
}

TextList Lines(const Text& text) { return Split(text, "\r\n"); }

TEST(GenerateGroups, JoinsGroupsByLineBreaksWithoutATrailingOne) {
  Random::Seed(9);
  std::atomic<bool> stop{false};
  test::TestEventPump pump;
  const Text text = GenerateGroups(
      3, 5, 100, [](int n) { return RandomLetterGroup(n, {}, false); }, stop);
  const TextList lines = Lines(text);
  ASSERT_EQ(lines.size(), 100u);
  for (const Text& line : lines) {
    EXPECT_GE(line.size(), 3u);
    EXPECT_LE(line.size(), 5u);
  }
  EXPECT_NE(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(pump.Calls(), 100);  // events processed before every group
}

TEST(GenerateGroups, NoGroupsGiveEmptyText) {
  std::atomic<bool> stop{false};
  // The callback would return visible text, so a group made by mistake shows up in the result.
  for (int groups : {0, -5})
    EXPECT_EQ(GenerateGroups(
                  3, 5, groups, [](int n) { return Text(n, 'x'); }, stop),
              "");
}

TEST(GenerateGroups, AStopDuringAGroupEndsAfterThatGroup) {
  std::atomic<bool> stop{false};
  // Shared by both callbacks: the group callback raises it, and the event callback reads it to
  // know how many groups are finished.
  int made = 0;
  // The stop click arrives while events are processed before the fifth group.
  test::TestEventPump pump([&] {
    // At this point four groups exist and the fifth is about to be made. The flag does not cancel
    // it, so the text ends with "ee", five groups out of 1000.
    if (made == 4) stop = true;
  });
  // Equal bounds fix the length at two, and made picks the letter, so the expected text is exact.
  const Text text = GenerateGroups(
      2, 2, 1000, [&](int n) { return Text(n, static_cast<char>('a' + made++ % 26)); }, stop);
  EXPECT_EQ(text, "aa\r\nbb\r\ncc\r\ndd\r\nee");
}

}  // namespace
}  // namespace pm
