/*
 * Checks how the category select of a TWCMS admin page becomes a list of entries, first on
 * hand-written markup and then end to end against a fake site. Pages and expected names are
 * written in UTF-8; they go to the parser in GB encoding and its names are turned back for
 * comparison, so one short string shows a whole list. The end-to-end tests log in through a
 * session and let the reader fetch the page, which also pins what is left undone when the login
 * fails or the caller stops it.
 */
#include "twcms/category_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/charset.h"
#include "support/fake_twcms.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

// "name@depth^parent" per entry, with "!" for one that takes no articles;
// names in UTF-8, parent as the parent's name ("-" for none).
std::string Describe(const std::vector<CategoryEntry>& entries) {
  std::string out;
  for (const CategoryEntry& e : entries) {
    if (!out.empty()) out += " ";
    // The id comes first, so "4:国内@2^频道" is id 4 at depth 2 below 频道. `parent` is a position in
    // this same vector, not a category id, and a negative one means no parent.
    out += std::to_string(e.id) + ":" + GbToUtf8(e.name) + "@" + std::to_string(e.depth) + "^" +
           (e.parent < 0 ? std::string("-") : GbToUtf8(entries[static_cast<std::size_t>(e.parent)].name)) +
           (e.selectable ? "" : "!");
  }
  return out;
}

std::string Parse(const std::string& utf8Page) { return Describe(ParseCategoryOptions(Utf8ToGb(utf8Page))); }

// Gives a closed select carrying both name and id; cases about missing or odd attributes and
// unclosed selects spell out their own markup.
std::string Select(const std::string& options) { return "<select name=\"cid\" id=\"cid\">" + options + "</select>"; }

// Depth is one plus the ideographic spaces in the label: 北京 has two and lands at 3. One inside the
// name counts too, which is why entry 9 is expected at depth 3. A disabled option stays in the
// list because others may hang below it. Value 0, text that is no number, a missing value and
// 99999999999, too large for a 32-bit int, yield no entry. With several matching selects the first
// is read.
TEST(ParseCategoryOptions, ReadsIdsNamesDepthsParentsAndDisabledOptions) {
  struct Case {
    const char* what;
    std::string page;
    const char* entries;
  } cases[] = {
      {"the page of a real site",
       Select("<option value=\"0\">选择分类</option><option value=\"1\">|─新闻</option>"
              "<option value=\"3\" disabled=\"disabled\">|─频道</option><option value=\"4\">\u3000|─国内</option>"
              "<option value=\"5\">\u3000\u3000|─北京</option><option value=\"6\">\u3000|─国外</option>"
              "<option value=\"7\">|─体育</option>"),
       "1:新闻@1^- 3:频道@1^-! 4:国内@2^频道 5:北京@3^国内 6:国外@2^频道 7:体育@1^-"},
      {"name only, id in capitals, other selects first",
       "<select name=\"x\"><option value=\"9\">no</option></select><SELECT NAME=cid><option value=2>A</option></SELECT>"
       "<select id='CID'><option value='3'>B</option></select>",
       "2:A@1^-"},
      {"found by an id in capitals", "<select id='CID' class=\"c\"><option value='3'>B</option></select>", "3:B@1^-"},
      {"entities, spaces inside and around names",
       Select("<option value=\"8\"> |─A&amp;B&nbsp;</option><option value=\"9\">\u3000|─&#25991;\u3000字</option>"
              "<option value=\"10\">|─&lt;&#x6587;&gt;</option>"),
       "8:A&B@1^- 9:文\u3000字@3^A&B 10:<文>@1^-"},
      {"prompt, values that are no number, a word 'disabled' in a label",
       Select("<option value=\"0\">选择分类</option><option value=\"x\">|─X</option><option>|─none</option>"
              "<option value=\"99999999999\">|─big</option><option value=\"11\">|─disabled</option>"),
       "11:disabled@1^-"},
      {"no cid select", "<select name=\"mid\"><option value=\"2\">A</option></select>", ""},
      // An option never closed is its start tag alone: its id counts, its label is empty.
      {"broken markup: options never closed", Select("<option value=\"1\">|─A<option value=\"2\">\u3000|─B"),
       "1:@1^- 2:@1^-"},
      // The scanner takes no select that is never closed: an empty list, as without a select.
      {"broken markup: select never closed", "<select id=\"cid\"><option value=\"1\">|─A</option>", ""},
      {"broken markup: the page cut off inside a tag",
       "<select id=\"cid\"><option value=\"1\">|─A</option><option value=\"2", ""},
      {"broken markup: stray brackets and quotes",
       Select("<option value=\"1\">|─A<</option><option value=\"2\"\">>|─B</option><option value=\"3\">|─C"),
       "1:A@1^- 2:>B@1^- 3:@1^-"},
      {"empty page", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.page), c.entries);
  }
}

// An entry right after a shallower one goes under it, whatever the gap. Otherwise it goes under
// the last entry exactly one level up, if there was one: in the last case E follows D and gets D,
// while F follows its equal E and gets B, seen before D.
TEST(ParseCategoryOptions, PlacesOverIndentedEntriesUnderTheNearestLessDeepOne) {
  // `spaces` counts ideographic spaces, so the expected depth is `spaces` + 1.
  auto option = [](int id, int spaces, const char* name) {
    std::string o = "<option value=\"" + std::to_string(id) + "\">";
    for (int i = 0; i < spaces; ++i) o += "\u3000";
    return o + "|─" + name + "</option>";
  };
  struct Case {
    const char* what;
    std::string options;
    const char* entries;
  } cases[] = {
      {"first entry indented", option(1, 2, "A") + option(2, 2, "B") + option(3, 0, "C"), "1:A@3^- 2:B@3^- 3:C@1^-"},
      {"two levels deeper", option(1, 0, "A") + option(2, 2, "B") + option(3, 2, "C") + option(4, 3, "D"),
       "1:A@1^- 2:B@3^A 3:C@3^A 4:D@4^C"},
      {"jump after a shallower entry", option(1, 0, "A") + option(2, 1, "B") + option(3, 0, "C") + option(4, 2, "D"),
       "1:A@1^- 2:B@2^A 3:C@1^- 4:D@3^C"},
      {"one level up exists only on an earlier branch",
       option(1, 0, "A") + option(2, 1, "B") + option(3, 2, "C") + option(4, 0, "D") + option(5, 2, "E") +
           option(6, 2, "F"),
       "1:A@1^- 2:B@2^A 3:C@3^B 4:D@1^- 5:E@3^D 6:F@3^B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(Select(c.options)), c.entries);
  }

  // A deep, ragged page of many entries is read in one pass.
  std::string many;
  // Since 7 and 13 share no factor, the indents run through all of 0 to 12 in every 13 entries,
  // starting 7, 1, 8, 2. Ids start at 1 because 0 would be taken for the prompt.
  for (int i = 1; i <= 3000; ++i) many += option(i, (i * 7) % 13, "N");
  EXPECT_EQ(ParseCategoryOptions(Utf8ToGb(Select(many))).size(), 3000u);
}

TEST(ParseCategoryOptions, AsksBeforeEachOptionAndStopsWhenTold) {
  const Text page =
      Utf8ToGb(Select("<option value=\"0\">选择分类</option><option value=\"1\">|─A</option>"
                      "<option value=\"2\">|─B</option><option value=\"3\">|─C</option>"));
  int asked = 0;
  bool stopped = false;
  // The callback says yes to the prompt, A and B and no at the fourth call, so C is never read
  // while the entries already found are kept.
  auto entries = ParseCategoryOptions(
      page, [&] { return ++asked <= 3; }, &stopped);
  EXPECT_EQ(asked, 4);  // before the prompt, A, B and the refused C
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Describe(entries), "1:A@1^- 2:B@1^-");

  asked = 0;
  // `stopped` still holds true from the first run, so the check below also proves that a complete
  // run sets it back to false.
  entries = ParseCategoryOptions(
      page, [&] { return ++asked > 0; }, &stopped);
  // Four options make four questions: the prompt is asked about though it gives no entry, and
  // nothing is asked after the last option.
  EXPECT_EQ(asked, 4);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(entries.size(), 3u);
}

// The parameter, 0 or 1, goes to `SessionFor`, so each test runs once for either access method.
class ReadSiteCategoriesTest : public ::testing::TestWithParam<int> {
 protected:
  // A fresh fixture is built for each test, so a failure page left by one cannot satisfy another.
  TempProgramDir dir_;
};

TEST_P(ReadSiteCategoriesTest, ReadsTheCategoriesOfUtf8AndGbkSites) {
  for (FakeCharset charset : {FakeCharset::Utf8, FakeCharset::Gbk}) {
    SCOPED_TRACE(charset == FakeCharset::Gbk ? "GBK" : "UTF-8");
    FakeTwcms site({.charset = charset});
    // A new site per charset numbers its categories from 1 again, so the same expected string fits
    // both rounds.
    const int news = site.AddCategory("新闻");
    site.AddCategory("国内&国外", news);
    // The third argument makes a category that takes no articles; it shows up as "!" in the
    // expected list.
    const int channel = site.AddCategory("频道", 0, true);
    site.AddCategory("<体育>", channel);
    site.Start();
    AdminSession session = SessionFor(site, GetParam());
    const CategoryListResult result = ReadSiteCategories(session, dir_.Path());
    EXPECT_TRUE(result.loggedIn);
    EXPECT_TRUE(result.pageRead);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(Describe(result.entries), "1:新闻@1^- 2:国内&国外@2^新闻 3:频道@1^-! 4:<体育>@2^频道");
    // Must be an ASSERT, as the next line indexes the first request.
    ASSERT_EQ(site.RequestsTo("article-add").size(), 1u);
    EXPECT_EQ(site.RequestsTo("article-add")[0].target, "/admin/index.php?u=article-add&r=1460714789819");
  }
}

TEST_P(ReadSiteCategoriesTest, AFailedLoginReadsNothingAndLeavesTheFailurePage) {
  FakeTwcms site({.password = "other"});
  site.AddCategory("A");
  site.Start();
  AdminSession session = SessionFor(site, GetParam());
  session.password = "wrong";
  const CategoryListResult result = ReadSiteCategories(session, dir_.Path());
  EXPECT_FALSE(result.loggedIn);
  EXPECT_FALSE(result.pageRead);
  EXPECT_TRUE(result.entries.empty());
  // A failed login ends the work before the article page is asked for.
  EXPECT_TRUE(site.RequestsTo("article-add").empty());
  EXPECT_TRUE(dir_.Exists("登录失败.htm"));
}

TEST_P(ReadSiteCategoriesTest, AStopAfterTheLoginFetchesNothing) {
  FakeTwcms site;
  site.AddCategory("A");
  site.Start();
  AdminSession session = SessionFor(site, GetParam());
  // The callback refuses at once, yet `loggedIn` is true: the login is complete before its refusal
  // takes effect.
  const CategoryListResult result = ReadSiteCategories(session, dir_.Path(), [] { return false; });
  EXPECT_TRUE(result.loggedIn);
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.pageRead);
  EXPECT_TRUE(site.RequestsTo("article-add").empty());
}

INSTANTIATE_TEST_SUITE_P(BothMethods, ReadSiteCategoriesTest, ::testing::Values(0, 1), MethodName);

}  // namespace
}  // namespace pm::test
