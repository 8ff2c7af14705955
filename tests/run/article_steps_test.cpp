// The steps that turn an article file into the values of a post, the index
// deck, the splitting of a site's lists and the elapsed-time text.
#include "run/article_steps.h"

#include <gtest/gtest.h>

#include <set>

#include "config/site_config.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "run/elapsed_text.h"
#include "run/index_deck.h"
#include "run/site_worker.h"

namespace pm {
namespace {

// Turns GB text into UTF-8 so results compare with this file's UTF-8 literals and failures print
// readably.
std::string U(const Text& gb) { return GbToUtf8(gb); }

// Both bounds belong to the range: seven draws from 3 to 9 use up the deck, and the next draw
// fills it again. The multiset shows a repeated number as well as a skipped one.
TEST(IndexDeckTest, HandsOutEveryNumberOnceBeforeRefilling) {
  IndexDeck deck;
  for (int round = 0; round < 3; ++round) {
    std::multiset<int> drawn;
    for (int i = 0; i < 7; ++i) drawn.insert(deck.Draw(3, 9));
    EXPECT_EQ(drawn, (std::multiset<int>{3, 4, 5, 6, 7, 8, 9})) << "round " << round;
    EXPECT_TRUE(deck.Empty());
  }
  // Leaves four of five numbers in the deck. Without the reset, the fifth draw below would come
  // from a refill and could repeat one of those four.
  deck.Draw(1, 5);
  deck.Reset();
  std::set<int> afterReset;
  for (int i = 0; i < 5; ++i) afterReset.insert(deck.Draw(1, 5));
  EXPECT_EQ(afterReset.size(), 5u);
  // The five draws emptied the deck, so it is filled from the new bounds; equal bounds leave a
  // single number.
  EXPECT_EQ(deck.Draw(4, 4), 4);
}

// Only a dot after the last separator starts an extension, so the one in "/dir.d/name" cuts
// nothing. A name with nothing before its extension, like an empty path, gets the placeholder
// title.
TEST(ArticleStepsTest, TitleComesFromTheFileNameWithoutItsLastExtension) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/a/b/a.b.txt", "a.b"},
      {"/a/.txt", "空标题"},
      {"C:\\文章\\新闻.htm", "新闻"},
      {"/dir/noext", "noext"},
      {"/dir.d/name", "name"},
      {"", "空标题"},
      // A GBK trail byte 0x5C is no separator.
      {"/x/\xe5\xad\x97\xe6\xae\xb5.txt", "字段"},
  };
  for (const auto& c : cases) EXPECT_EQ(U(TitleFromPath(Utf8ToGb(c.path))), c.title) << c.path;
}

TEST(ArticleStepsTest, BodyElementContentReplacesTheText) {
  EXPECT_EQ(BodyOf("<html><BODY class=x><p>hi</p></BODY></html>"), "<p>hi</p>");
  // An element with nothing inside counts as no body, so the whole text comes back unchanged.
  EXPECT_EQ(BodyOf("<html><body></body></html>"), "<html><body></body></html>");
  EXPECT_EQ(BodyOf("plain text"), "plain text");
}

// Lines are taken off the body until one still has text after tags and outer spaces, the
// ideographic space included, are removed. In "a<b<c>d" only "<c>" goes, because a tag starts at
// the last "<" before its ">". If no line qualifies, the old title stays but the body is used up.
TEST(ArticleStepsTest, FirstLineAsTitleSkipsEmptyAndTagOnlyLines) {
  const struct {
    const char* body;
    const char* title;      // after the step
    const char* remainder;  // the body after the step
  } cases[] = {
      {"\r\n\r\n<b>Hello</b>\r\nline four\r\nfive", "Hello", "line four\r\nfive"},
      {"\n  \xe3\x80\x80 Title \xe3\x80\x80\nrest", "Title", "rest"},
      {"a<b<c>d\nrest", "a<bd", "rest"},
      {"<br>\n<p></p>\n", "old", ""},
      {"only line", "only line", ""},
  };
  for (const auto& c : cases) {
    Text title = "old";
    Text body = Utf8ToGb(c.body);
    TakeFirstLineAsTitle(title, body);
    EXPECT_EQ(U(title), c.title) << c.body;
    EXPECT_EQ(U(body), c.remainder) << c.body;
  }
}

// Only a line of zero length is dropped; one of two spaces keeps its paragraph. LF and CR LF input
// both come out as CR LF, also after the last line.
TEST(ArticleStepsTest, ParagraphTagsWrapNonEmptyLinesAndDropEmptyOnes) {
  EXPECT_EQ(WithParagraphTags("one\r\n\r\ntwo\n  \nthree"),
            "<p>one</p>\r\n<p>two</p>\r\n<p>  </p>\r\n<p>three</p>\r\n");
  EXPECT_EQ(WithParagraphTags(""), "");
}

// Everything up to the end of the marker is cut, so "Top [#7#] story" becomes " story" with its
// space. A marker whose content is no number still counts and gives id 0, while an empty or
// unclosed one leaves the title alone.
TEST(ArticleStepsTest, CategoryMarkerSetsTheIdAndCutsTheTitle) {
  const struct {
    const char* title;
    bool marker;
    int id;
    const char* after;
  } cases[] = {
      {"[#12#]News", true, 12, "News"},   {"Top [#7#] story", true, 7, " story"},
      {"[##]News", false, 0, "[##]News"}, {"[#x#]News", true, 0, "News"},
      {"[#3", false, 0, "[#3"},           {"[#]News", false, 0, "[#]News"},
  };
  for (const auto& c : cases) {
    Text title = c.title;
    // No case expects -1, so an id of 0 must have been written by the call.
    int id = -1;
    EXPECT_EQ(TakeCategoryMarker(title, id), c.marker) << c.title;
    if (c.marker) {
      EXPECT_EQ(id, c.id) << c.title;
    }
    EXPECT_EQ(title, c.after) << c.title;
  }
}

// ASCII letters and digits stay, Chinese characters become their pinyin initials, and everything
// else is dropped, which can leave an empty alias.
TEST(ArticleStepsTest, AliasFromTitleKeepsOnlyWhatTheSiteAccepts) {
  const struct {
    const char* title;
    const char* alias;
  } cases[] = {
      {"Hello 世界 2020", "Hellosj2020"},  // the site takes digits too
      // A hyphen or comma would make the site refuse the post.
      {"A-B,C_d", "ABC_d"},
      {"中文标题", "zwbt"},
      // Initials of words as they are read: 重庆 chong qing, 银行 yin hang, 长大 zhang da.
      {"重庆银行行长", "cqyhhz"},
      {"孩子长大了", "hzzdl"},
      {"2020！", "2020"},
      {"！", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AliasFromTitle(Utf8ToGb(c.title)), c.alias) << c.title;
  // A character outside GB 2312 passes the converter unchanged; its trail
  // byte 0x41 is no letter of the alias.
  EXPECT_EQ(AliasFromTitle("x\x81\x41y"), "xy");
}

// Bounds in the wrong order are accepted, so 9 and 4 give 4 to 9 letters, and two zeros give
// eight. The length is random, hence twenty tries for each case.
TEST(ArticleStepsTest, RandomLettersCountBetweenTheBoundsOrEight) {
  const struct { int low, high, atLeast, atMost; } cases[] = {{3, 7, 3, 7}, {0, 0, 8, 8}, {5, 5, 5, 5}, {9, 4, 4, 9}};
  for (const auto& c : cases) {
    for (int i = 0; i < 20; ++i) {
      const Text letters = RandomLetters(c.low, c.high);
      EXPECT_GE(static_cast<int>(letters.size()), c.atLeast);
      EXPECT_LE(static_cast<int>(letters.size()), c.atMost);
      for (char ch : letters) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) << letters;
    }
  }
  bool lower = false, upper = false;
  // The loop above has checked that only letters occur, so whatever sorts below 'a' is upper case.
  for (char ch : RandomLetters(200, 200)) (ch >= 'a' ? lower : upper) = true;
  EXPECT_TRUE(lower && upper);
}

// Two one-letter phrases and a one-character separator make three characters, with the phrases at
// 0 and 2. The second call draws the one left-over index, then refills; its second phrase may
// repeat an earlier one and is not compared.
TEST(ArticleStepsTest, PhrasesFromTheListUseTheDeckAcrossArticles) {
  const TextList list = {"a", "b", "c"};
  IndexDeck deck;
  const Text first = ChoosePhrases(kMethodRandomPhrases, 2, 2, list, deck, "t", "b");
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0], first[2]);
  const Text second = ChoosePhrases(kMethodRandomPhrases, 2, 2, list, deck, "t", "b");
  ASSERT_EQ(second.size(), 3u);
  // The first phrase of the second article is the one the first left over.
  std::set<char> all = {first[0], first[2], second[0]};
  EXPECT_EQ(all.size(), 3u);

  EXPECT_EQ(ChoosePhrases(kMethodRandomPhrases, 2, 5, {}, deck, "t", "b"), "");
  // The title is returned whole, category marker included, and the counts play no part.
  EXPECT_EQ(ChoosePhrases(kMethodTitle, 2, 5, list, deck, "[#1#]t", "b"), "[#1#]t");
  EXPECT_EQ(ChoosePhrases(kMethodEmpty, 2, 5, list, deck, "t", "b"), "");
  // The shared deck still holds indexes dealt for three phrases, so the one-phrase list gets a
  // deck of its own.
  IndexDeck other;
  EXPECT_EQ(ChoosePhrases(99, 1, 1, {"only"}, other, "t", "b"), "only");
  const Text automatic = ChoosePhrases(kMethodSegmentation, 2, 2, list, deck, Gb("中国"), Gb("中国人民中国人民"));
  EXPECT_FALSE(automatic.empty());
}

// A line break ends a line, so a trailing one adds no empty item and "\r\n" alone is one empty
// line. A comma separates, so "12,x," has three fields, and those without a number become 0.
TEST(SiteListsTest, GroupsSplitAtLineBreaksAndCategoriesAtCommas) {
  EXPECT_EQ(SplitGroup("a\r\n\r\nb\r\n"), (TextList{"a", "", "b"}));
  EXPECT_EQ(SplitGroup("a\r\nb"), (TextList{"a", "b"}));
  EXPECT_EQ(SplitGroup(""), TextList{});
  EXPECT_EQ(SplitGroup("\r\n"), TextList{""});
  EXPECT_EQ(ParseCategoryIds("12,15"), (std::vector<int>{12, 15}));
  EXPECT_EQ(ParseCategoryIds("12,x,"), (std::vector<int>{12, 0, 0}));
  EXPECT_EQ(ParseCategoryIds(""), std::vector<int>{});
}

// A month counts as 30 days and a year as 360, so 45 days read as 1.5 months. The unit is chosen
// before rounding: ten seconds short of 30 days is about 29.9999 days, which prints as 30 days and
// not as one month. Trailing zeros are dropped.
TEST(ElapsedTextTest, LargestFittingUnitWithTwoDecimalsAtMost) {
  const struct {
    double ms;
    const char* text;
  } cases[] = {
      {0, "0 毫秒"},
      {999, "999 毫秒"},
      {1000, "1 秒"},
      {1234, "1.23 秒"},
      {90000, "1.5 分"},
      {5400000, "1.5 时"},
      {86400000, "1 天"},
      {86400000.0 * 45, "1.5 月"},
      {86400000.0 * 360 * 2.25, "2.25 年"},
      {59999.99999999, "1 分"},                // within 1e-7 of the limit: the next unit
      {3600000.0 * 24 * 30 - 10000, "30 天"},  // rounds up, still in days
  };
  for (const auto& c : cases) EXPECT_EQ(U(FormatElapsed(c.ms)), c.text) << c.ms;
}

}  // namespace
}  // namespace pm
