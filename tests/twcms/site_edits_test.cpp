/*
 * Checks deleting articles and categories and creating categories on a fake site. Before a delete
 * the client looks the target up on the site, reading the article's category from its edit page or
 * the category list as JSON, and the tests insist that no delete request leaves when that lookup
 * fails. The last test needs no site and only builds the category form.
 */
#include "twcms/site_edits.h"

#include <gtest/gtest.h>

#include "platform/charset.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

class SiteEditsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    site_.Start();
    session_ = SessionFor(site_, GetParam());
    ASSERT_TRUE(Login(session_, dir_.Path()));
  }
  // Puts the article straight into the fake site, so these tests do not depend on publishing.
  int Article(int cid) {
    FakeArticle a;
    a.cid = cid;
    a.title = "T";
    return site_.AddArticle(a);
  }

  TempProgramDir dir_;
  FakeTwcms site_;
  AdminSession session_;
};

TEST_P(SiteEditsTest, ArticleDeleteNamesTheArticlesOwnCategory) {
  site_.AddCategory("A");
  // The article goes into the second category, so a delete that simply named the first one would
  // be caught.
  const int b = site_.AddCategory("B");
  const int id = Article(b);
  site_.ClearRequests();

  EXPECT_EQ(ReadArticleCategory(session_, id), b);
  EXPECT_TRUE(DeleteArticle(session_, id));
  const auto deletes = site_.RequestsTo("article-del-ajax-1");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].body, "id=" + std::to_string(id) + "&cid=" + std::to_string(b));
  EXPECT_TRUE(site_.Articles().empty());
  EXPECT_EQ(site_.Categories()[0].count, 0);  // the other category's count untouched
  EXPECT_EQ(site_.Categories()[1].count, 0);
}

// The category comes from the upload address in the edit page, and that address must carry the
// exact article id. For id 1 the third row offers id 10, which a prefix comparison would accept.
// Category 0 counts as unreadable.
TEST_P(SiteEditsTest, ArticleWithoutReadableCategoryIsNotDeleted) {
  const int id = Article(site_.AddCategory("A"));
  struct Case {
    const char* what;
    std::string page;  // the edit page's answer; empty: the real page
    std::int64_t target;
  } cases[] = {
      {"an id the site does not have", "", 99},
      {"a page with no upload address", "<html><body>TWCMS</body></html>", id},
      {"the address of another article",
       "index.php?u=attach-upload_image&type=pic&mid=2&cid=1&id=" + std::to_string(id) + "0", id},
      {"category 0", "index.php?u=attach-upload_image&type=pic&mid=2&cid=0&id=" + std::to_string(id), id},
      {"no answer", "", id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site_.ClearFaults();
    // An empty page means the real one only for the unknown id. For the existing article it is
    // installed as an empty answer, which makes the "no answer" case.
    if (!c.page.empty() || c.target == id)
      site_.SetFault("article-edit-id-" + std::to_string(c.target), FakeFault::Answer(c.page));
    site_.ClearRequests();
    EXPECT_FALSE(DeleteArticle(session_, c.target));
    EXPECT_TRUE(site_.RequestsTo("article-del-ajax-1").empty());
  }
  ASSERT_EQ(site_.Articles().size(), 1u);
  EXPECT_FALSE(site_.Articles()[0].damaged);
}

TEST_P(SiteEditsTest, CategoryDeleteOnlyForCategoriesTheSiteHolds) {
  const int empty = site_.AddCategory("Empty");
  const int full = site_.AddCategory("Full");
  Article(full);
  site_.ClearRequests();

  EXPECT_FALSE(DeleteCategory(session_, 7));
  EXPECT_TRUE(site_.RequestsTo("category-del-ajax-1").empty());
  // Here the request does go out and it is the site that refuses.
  EXPECT_FALSE(DeleteCategory(session_, full));  // holds an article
  EXPECT_TRUE(DeleteCategory(session_, empty));
  // Each of the three calls reads the list afresh, but the unknown id stops there, which leaves
  // two delete requests.
  EXPECT_EQ(site_.RequestsTo("category-get_category_json-ajax-1").size(), 3u);
  EXPECT_EQ(site_.RequestsTo("category-del-ajax-1").size(), 2u);
  ASSERT_EQ(site_.Categories().size(), 1u);
  EXPECT_EQ(site_.Categories()[0].id, full);
}

TEST_P(SiteEditsTest, CategoryFormCarriesEveryFieldEncoded) {
  CategoryFields f;
  f.type = 1;
  f.parentId = "12";
  f.name = Gb("国内 新闻");
  f.alias = "guonei";
  f.intro = "a&b";
  f.seoTitle = "t";
  f.seoKeywords = "k";
  f.seoDescription = "d";
  f.listTemplate = "article_index.htm";
  f.showTemplate = "article_show.htm";
  // No category 12 exists on the site, yet the create is expected to succeed with the parent id
  // sent as given. The fields not set above still appear, blank or as 0.
  EXPECT_TRUE(CreateCategory(session_, f));
  const auto posts = site_.RequestsTo("category-set-ajax-1");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body,
            "cid=&mid=2&type=1&upid=12&name=%E5%9B%BD%E5%86%85%20%E6%96%B0%E9%97%BB&alias=guonei&intro=a%26b"
            "&page_content=&orderby=0&seo_title=t&seo_keywords=k&seo_description=d&cate_tpl=article_index.htm"
            "&show_tpl=article_show.htm");
  ASSERT_EQ(site_.Categories().size(), 1u);
  EXPECT_EQ(site_.Categories()[0].name, "国内 新闻");
  EXPECT_FALSE(CreateCategory(session_, f));  // the alias is taken now
}

INSTANTIATE_TEST_SUITE_P(BothMethods, SiteEditsTest, ::testing::Values(0, 1), MethodName);

TEST(SiteEditsGbkTest, CategoryFormInTheSiteEncoding) {
  AdminSession s;
  s.siteEncoding = kSiteGbk;
  CategoryFields f;
  f.parentId = "0";
  f.name = Gb("国");
  // The same form as above but in GBK, where the name becomes B9 FA.
  EXPECT_EQ(CategoryForm(s, f),
            "cid=&mid=2&type=0&upid=0&name=%B9%FA&alias=&intro=&page_content=&orderby=0&seo_title=&seo_keywords="
            "&seo_description=&cate_tpl=&show_tpl=");
}

}  // namespace
}  // namespace pm::test
