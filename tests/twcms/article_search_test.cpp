// Finding a post on the site: the keyword the site can search for, reading
// its list and edit pages, and the lookup against the fake site (which
// filters, cuts and marks as TWCMS 2.0 does) in both encodings and both
// access methods.
#include "twcms/article_search.h"

#include <gtest/gtest.h>

#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

TEST(ArticleSearchTextTest, KeywordIsWhatTheSiteKeepsOfTheStoredTitle) {
  const std::string eighty(80, 'k');
  const struct {
    std::string title, keyword;
  } cases[] = {
      {"hA标点，测试一！", "hA标点"},        // filtered "hA标点测试一" is no part of the title
      {"标题！", "标题"},                    // filtered, still a part of it
      {"春天 花开 2024_x", "春天 花开 2024_x"},  // nothing to filter
      {"ひらがな한국어", "ひらがな한국어"},
      {"A&B 第3篇", "B 第3篇"},  // the longest run kept
      {eighty + "zzzzz", eighty},  // cut to 80 characters first
      {"！？“”", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GbToUtf8(SearchKeyword(Utf8ToGb(c.title))), c.keyword) << c.title;
  EXPECT_EQ(StoredTitle(Utf8ToGb(std::string(79, 'a') + "中文")), Utf8ToGb(std::string(79, 'a') + "中"));
}

TEST(ArticleSearchTextTest, CellShowsTheTitleWithOnlyFlagMarksAfterIt) {
  const struct {
    std::string cell;
    bool shows;
  } cases[] = {
      {"标题", true},
      {"标题 [图片] [推荐] [头条]", true},
      {"标题 [幻灯]", true},
      {"标题续", false},
      {"标题 [其他]", false},
      {"新标题", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CellShowsTitle(Utf8ToGb(c.cell), Utf8ToGb("标题")), c.shows) << c.cell;
}

TEST(ArticleSearchTextTest, ListRowsNeedAnEditLinkAndAnEmptyListIsStillAList) {
  std::vector<ListedArticle> rows;
  ASSERT_TRUE(ReadArticleList(Utf8ToGb("<table><tr><th>标题</th></tr>"
                                       "<tr><td>7</td><td><a>春天 &amp; 花</a><font> [推荐]</font></td>"
                                       "<td><a href=\"index.php?u=article-edit-id-7\">编辑</a></td></tr>"
                                       "<tr><td colspan=\"5\">暂无内容</td></tr></table>"),
                              rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, 7);
  EXPECT_EQ(GbToUtf8(rows[0].cells[1]), "春天 & 花 [推荐]");
  EXPECT_TRUE(ReadArticleList(Utf8ToGb("<div>暂无内容</div>"), rows));
  EXPECT_TRUE(rows.empty());
  for (const char* page : {"", "{\"kong_status\":0,\"message\":\"x\"}", "<html><body>404</body></html>"})
    EXPECT_FALSE(ReadArticleList(page, rows)) << page;
}

TEST(ArticleSearchTextTest, ContentComparesByItsTextAndTheEditPageUnescapesIt) {
  Text content;
  ASSERT_TRUE(EditPageContent("<input name=\"title\" value=\"t\"><textarea name=\"content\" id=\"c\">"
                              "&lt;p&gt;a &amp;amp; b&lt;/p&gt;</textarea>",
                              content));
  EXPECT_EQ(content, "<p>a &amp; b</p>");
  EXPECT_FALSE(EditPageContent("<textarea name=\"intro\">x</textarea>", content));
  EXPECT_EQ(ContentFingerprint("<p>a &amp; b</p>\r\n<img src=\"http://x/1.jpg\">"),
            ContentFingerprint("<p>a &amp; b</p><img src=\"/upload/1.jpg\">"));
  EXPECT_NE(ContentFingerprint("<p>第一篇</p>"), ContentFingerprint("<p>第二篇</p>"));
}

class FindPostedArticleTest : public ::testing::TestWithParam<int> {};

TEST_P(FindPostedArticleTest, FindsThePostByItsTitleAndContentAsTheSiteKeepsThem) {
  for (FakeCharset charset : {FakeCharset::Utf8, FakeCharset::Gbk}) {
    SCOPED_TRACE(charset == FakeCharset::Gbk ? "GBK" : "UTF-8");
    FakeTwcmsOptions options;
    options.charset = charset;
    FakeTwcms site(options);
    const int news = site.AddCategory("News");
    auto add = [&](const std::string& title, const std::string& content, std::set<int> flags = {}) {
      FakeArticle a;
      a.cid = news;
      a.title = title;
      a.content = content;
      a.flags = std::move(flags);
      return site.AddArticle(a);
    };
    const std::string longTitle = std::string(40, 'L') + std::string(45, 'm');
    add("同名文章", "<p>旧的内容</p>");
    const int punctuated = add("hA标点，测试一！", "<p>标点的内容</p>", {0, 1, 3});
    const int cut = add(longTitle, "<p>长标题</p>");
    const int allPunctuation = add("！？", "<p>只有标点</p>");
    for (int i = 0; i < 25; ++i) add("新文章 第" + std::to_string(i) + "篇", "<p>内容" + std::to_string(i) + "</p>");
    site.Start();
    TempProgramDir dir;
    AdminSession session = SessionFor(site, GetParam());
    ASSERT_TRUE(Login(session, dir.Path()));
    auto find = [&](const std::string& title, const std::string& content, int olderThan = 0) {
      return FindPostedArticle(session, Utf8ToGb(title), Utf8ToGb(content), news, olderThan);
    };

    ArticleLookup hit = find("hA标点，测试一！", "<p>标点的内容</p>\r\n");
    EXPECT_EQ(hit.result, ArticleSearch::Found);
    EXPECT_EQ(hit.articleId, punctuated);
    EXPECT_EQ(hit.requests, 2);  // one search, one edit page
    EXPECT_EQ(find(longTitle, "<p>长标题</p>").articleId, cut);
    // Nothing of the title can be searched for: the category's list.
    EXPECT_EQ(find("！？", "<p>只有标点</p>").articleId, allPunctuation);
    // An older article with the same title is another post.
    EXPECT_EQ(find("同名文章", "<p>新的内容</p>").result, ArticleSearch::NotFound);
    const ArticleLookup none = find("没有这篇", "<p>x</p>");
    EXPECT_EQ(none.result, ArticleSearch::NotFound);
    EXPECT_EQ(none.requests, 1);
    // "新文章" lists 25 rows: the oldest is on the second page, unless the
    // rows there are older than the post.
    EXPECT_EQ(find("新文章 第0篇", "<p>内容0</p>").result, ArticleSearch::Found);
    site.ClearRequests();
    const ArticleLookup bounded = find("新文章", "<p>内容0</p>", hit.newestId + 1000);
    EXPECT_EQ(bounded.result, ArticleSearch::NotFound);
    EXPECT_EQ(bounded.requests, 1);
    site.ExpireSessions();
    EXPECT_EQ(find("hA标点，测试一！", "<p>标点的内容</p>").result, ArticleSearch::Unreadable);
  }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, FindPostedArticleTest, ::testing::Values(0, 1), MethodName);

}  // namespace
}  // namespace pm::test
