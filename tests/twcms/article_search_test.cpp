// Looking an article up by title: reading the search page, and the request
// against the fake site in both encodings and both access methods.
#include "twcms/article_search.h"

#include <gtest/gtest.h>

#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

TEST(ArticleSearchPageTest, OnlyARowCellWithExactlyTheTitleCounts) {
  const std::string page =
      "<table><tr><th>标题</th></tr>"
      "<tr><td>7</td><td class=\"tl\"><a href=\"x\">春天 &amp; 花&lt;开&gt;</a></td></tr>"
      "<TR><TD> <b>夏天</b> </TD></TR>"
      "<tr><td><a>秋天的故事续</a></td></tr></table>";
  struct Case {
    std::string title;
    ArticleSearch expected;
  };
  const Case cases[] = {
      {"春天 & 花<开>", ArticleSearch::Found},  // escaped on the page
      {"夏天", ArticleSearch::Found},           // tags and blanks around it
      {"秋天的故事", ArticleSearch::NotFound},  // only contained in a title
      {"7", ArticleSearch::Found},              // a cell is a cell
      {"标题", ArticleSearch::NotFound},        // header cells are no rows' cells
      {"", ArticleSearch::NotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleInArticleList(Utf8ToGb(page), Utf8ToGb(c.title)), c.expected) << c.title;
  // "&amp;lt;" is the text "&lt;", decoded once.
  EXPECT_EQ(TitleInArticleList("<tr><td>a &amp;lt; b</td></tr>", "a &lt; b"), ArticleSearch::Found);
  EXPECT_EQ(TitleInArticleList("<tr><td>a &amp;lt; b</td></tr>", "a < b"), ArticleSearch::NotFound);
}

TEST(ArticleSearchPageTest, AnAnswerWithoutRowsIsUnreadable) {
  for (const char* page : {"", "{\"kong_status\":0,\"message\":\"x\"}", "<html><body>404</body></html>"})
    EXPECT_EQ(TitleInArticleList(page, "t"), ArticleSearch::Unreadable) << page;
  // A list with its header row only was read: nothing found.
  EXPECT_EQ(TitleInArticleList("<table><tr><th>ID</th></tr></table>", "t"), ArticleSearch::NotFound);
}

class FindArticleTest : public ::testing::TestWithParam<int> {};

TEST_P(FindArticleTest, SearchesTheSiteInItsEncodingAmongTheNewestTwenty) {
  for (FakeCharset charset : {FakeCharset::Utf8, FakeCharset::Gbk}) {
    FakeTwcmsOptions options;
    options.charset = charset;
    FakeTwcms site(options);
    site.AddCategory("News");
    FakeArticle old;
    old.title = "旧文章 A&B";
    site.AddArticle(old);
    for (int i = 0; i < 20; ++i) {
      FakeArticle newer;
      newer.title = "新文章 A&B 第" + std::to_string(i) + "篇";
      site.AddArticle(newer);
    }
    site.Start();
    TempProgramDir dir;
    AdminSession session = SessionFor(site, GetParam());
    ASSERT_TRUE(Login(session, dir.Path()));
    EXPECT_EQ(FindArticleByTitle(session, Utf8ToGb("新文章 A&B 第3篇")), ArticleSearch::Found);
    EXPECT_EQ(FindArticleByTitle(session, Utf8ToGb("没有这篇")), ArticleSearch::NotFound);
    // Twenty newer titles contain it: the old one is on a later page.
    EXPECT_EQ(FindArticleByTitle(session, Utf8ToGb("A&B")), ArticleSearch::NotFound);
    // The route carries the keyword in the site's own bytes.
    const std::string missing = charset == FakeCharset::Gbk ? Utf8ToGb("没有这篇") : "没有这篇";
    const auto searches = site.RequestsTo("article-index-keyword-" + missing);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].method, "GET");
    site.ExpireSessions();
    EXPECT_EQ(FindArticleByTitle(session, Utf8ToGb("新文章 A&B 第3篇")), ArticleSearch::Unreadable);
  }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FindArticleTest, ::testing::Values(0, 1), MethodName);

}  // namespace
}  // namespace pm::test
