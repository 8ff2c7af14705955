// The fake TWCMS must answer as the real one does, or every test built on it
// proves nothing. These tests talk to it with a bare HTTP client.
#include "support/fake_twcms.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "platform/charset.h"
#include "support/test_clock.h"

namespace pm::test {
namespace {

// Compared with the whole header value, so spacing and letter case count as well.
constexpr const char* kUtf8Type = "text/html; charset=UTF-8";

// Gives every test its own running site and speaks to it over real HTTP on the loopback address.
// Categories, articles and faults can be set while it runs, so tests arrange them after `SetUp`.
class FakeTwcmsTest : public ::testing::Test {
 protected:
  void SetUp() override { site_.Start(); }

  httplib::Client Client() {
    httplib::Client c("127.0.0.1", site_.port());
    // A site that stays silent for 5 seconds gives an empty result instead of blocking the test
    // run.
    c.set_read_timeout(5, 0);
    return c;
  }
  // The route is appended unescaped, so callers can add further parameters such as
  // "&type=pic&mid=2" and must percent-escape keywords themselves.
  std::string Path(const std::string& route) { return "/admin/index.php?u=" + route; }

  // Logs in and returns the cookie header to send afterwards.
  std::string LogIn() {
    auto c = Client();
    auto res = c.Post(Path("index-login"), "FORM_HASH=ea48c8c5e580740b&username=admin&password=admin888",
                      "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so this return keeps the empty result from being dereferenced.
    if (!res) return {};
    std::string cookie = res->get_header_value("Set-Cookie");
    // Keeps "twcms_admauth=..." and drops "; path=/; HttpOnly", since a Cookie header carries only
    // the name and value.
    return cookie.substr(0, cookie.find(';'));
  }

  // Sends `form` exactly as written, which keeps field order, repeated fields and escapes under
  // the test's control. An empty `cookie` sends no Cookie header at all and so stands for an
  // anonymous visitor.
  httplib::Result Post(const std::string& route, const std::string& form, const std::string& cookie,
                       const std::string& type = "application/x-www-form-urlencoded") {
    auto c = Client();
    httplib::Headers h;
    if (!cookie.empty()) h.emplace("Cookie", cookie);
    return c.Post(Path(route), h, form, type.c_str());
  }

  FakeTwcms site_;
};

TEST_F(FakeTwcmsTest, LoginAnswersAsTwcms) {
  struct Case {
    const char* form;
    const char* answer;
    bool cookie;
  } cases[] = {
      {"FORM_HASH=ea48c8c5e580740b&username=admin&password=admin888", R"({"name":"", "message":"登录成功！"})", true},
      {"FORM_HASH=ea48c8c5e580740b&username=admin&password=wrong",
       R"({"name":"password", "message":"啊哦，帐号或密码不正确！"})", false},
      {"FORM_HASH=0000000000000000&username=admin&password=admin888",
       R"({"name":"username", "message":"啊哦，表单失效！请刷新后再试！"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Each login goes out without a cookie; with a live session the site would answer with the
    // redirect script instead of judging the form.
    auto res = Post("index-login", c.form, "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), kUtf8Type);
    EXPECT_EQ(res->body, c.answer);
    std::string cookie = res->get_header_value("Set-Cookie");
    if (c.cookie) {
      // Only the start and the end are compared, because the value between them is not fixed here.
      EXPECT_TRUE(cookie.starts_with("twcms_admauth=")) << cookie;
      EXPECT_TRUE(cookie.ends_with("; path=/; HttpOnly")) << cookie;
    } else {
      EXPECT_EQ(cookie, "");
    }
  }
  // Three posts but one login: refused attempts are not counted.
  EXPECT_EQ(site_.LoginCount(), 1);

  auto page = Client().Get(Path("index-login"));
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find(R"(<input type="hidden" name="FORM_HASH" value="ea48c8c5e580740b" />)"), std::string::npos);
}

TEST_F(FakeTwcmsTest, OnlyTheLoginSkipsTheCookieCheck) {
  const std::string notLoggedIn =
      R"({"kong_status":0,"message":"\u975e\u6cd5\u8bbf\u95ee\uff0c\u8bf7\u767b\u9646\u540e\u518d\u8bd5\uff01","jumpurl":"index.php?u=index-login","delay":2})";
  auto res = Post("tool-rebuild-ajax-1", "re_cate=1&re_table=1", "");
  ASSERT_TRUE(res);
  // The refusal comes with status 200, so a client can recognise it only from the body.
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, notLoggedIn);

  std::string cookie = LogIn();
  res = Post("tool-rebuild-ajax-1", "re_cate=1&re_table=1", cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"err":0, "msg":"重新统计完成！", "name":""})");

  // The hash is wrong, yet the answer is the redirect: a valid session is noticed before the form
  // is looked at.
  res = Post("index-login", "FORM_HASH=bad", cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"(<html><body><script>top.location="./"</script></body></html>)");

  // The cookie stays the same and only the site forgets it, so the next post is refused like an
  // anonymous one.
  site_.ExpireSessions();
  res = Post("tool-rebuild-ajax-1", "re_cate=1&re_table=1", cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, notLoggedIn);

  // The sitemap controller does not exist in a plain TWCMS 2.0.
  res = Post("sitemap-index-ajax-1", "process_sitemap=on", cookie);
  ASSERT_TRUE(res);
  // The session has already expired here, so this answer also shows that an unknown controller is
  // reported ahead of the cookie check. Only the start is compared, as the rest is free text.
  EXPECT_TRUE(res->body.starts_with(R"({"kp_error":")")) << res->body;
}

TEST_F(FakeTwcmsTest, ArticlePostValidatesAndStores) {
  const int news = site_.AddCategory("News");
  // A category made with `true` takes no articles, so posting to it is refused with the same words
  // as cid=0.
  const int channel = site_.AddCategory("Channel", 0, true);
  site_.AddCategory("Taken", 0, false, "taken");
  site_.ReserveTagUrl("tagurl");
  site_.ReserveCommentUrl("commenturl");
  const std::string cookie = LogIn();
  const std::string cid = "cid=" + std::to_string(news);
  // The order matters: the post that stores alias a_1 must come before the one refused for using
  // it again. The contents 1234 and 12345 mark the limit, four characters being too few and five
  // enough.
  struct Case {
    std::string form;
    std::string answer;
  } cases[] = {
      {"cid=0&title=t&content=12345", R"({"err":1, "msg":"亲，您没有选择分类哦！", "name":""})"},
      {"cid=" + std::to_string(channel) + "&title=t&content=12345",
       R"({"err":1, "msg":"亲，您没有选择分类哦！", "name":""})"},
      {cid + "&title=&content=12345", R"({"err":1, "msg":"亲，您的标题忘了填哦！", "name":""})"},
      {cid + "&title=t&content=1234", R"({"err":1, "msg":"亲，您的内容字数太少了哦！", "name":""})"},
      {cid + "&title=t&content=12345&alias=a-b", R"({"err":1, "msg":"别名只能是 英文 数字 _", "name":""})"},
      {cid + "&title=t&content=12345&alias=taken", R"({"err":1, "msg":"已经被其它分类别名使用", "name":""})"},
      {cid + "&title=t&content=12345&alias=sitemap", R"({"err":1, "msg":"不允许使用保留关键词", "name":""})"},
      {cid + "&title=t&content=12345&alias=tagurl", R"({"err":1, "msg":"已经被标签URL使用", "name":""})"},
      {cid + "&title=t&content=12345&alias=commenturl", R"({"err":1, "msg":"已经被评论URL使用", "name":""})"},
      {cid + "&title=%E6%A0%87%E9%A2%98&content=12345&alias=a_1&flag[]=&flag[]=2&views=77&pic=upload%2Fx.jpg",
       R"({"err":0, "msg":"发布完成", "name":""})"},
      {cid + "&title=t&content=12345&alias=a_1", R"({"err":1, "msg":"已经被其它内容别名使用", "name":""})"},
      // Real articles are longer than the 8 KB form limit of the HTTP library.
      {cid + "&title=long&content=" + std::string(40000, 'x'), R"({"err":0, "msg":"发布完成", "name":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    auto res = Post("article-add-ajax-1", c.form, cookie);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, c.answer);
  }
  auto articles = site_.Articles();
  // Of the twelve posts just the two answered "发布完成" may leave an article.
  ASSERT_EQ(articles.size(), 2u);
  EXPECT_EQ(articles[0].title, "标题");
  // An empty flag[] counts as 0, so the two fields "flag[]=" and "flag[]=2" give the set {0, 2}.
  EXPECT_EQ(articles[0].flags, (std::set<int>{0, 2}));
  EXPECT_EQ(articles[0].views, 77);
  EXPECT_EQ(articles[0].pic, "upload/x.jpg");

  EXPECT_EQ(articles[1].content.size(), 40000u);

  // Index 7 is the eighth case, the one with alias "tagurl". The index follows the table above, so
  // inserting a case before it shifts it. That post was refused, which shows that refused requests
  // are recorded too; the login went to another route and does not count.
  auto recorded = site_.RequestsTo("article-add-ajax-1")[7];
  EXPECT_EQ(recorded.FieldNames(), (std::vector<std::string>{"cid", "title", "content", "alias"}));
  EXPECT_EQ(recorded.cookies.count("twcms_admauth"), 1u);
}

TEST_F(FakeTwcmsTest, UploadKeepsTheRawBodyAndAnswersWithTheThumbnail) {
  const std::string cookie = LogIn();
  const std::string type = "multipart/form-data; boundary=----B";
  // The boundary is "----B", so each delimiter line starts with two more dashes. The image bytes
  // contain a line break on purpose: a reader that split the part at the first CRLF would lose
  // "xy".
  auto body = [](const std::string& name) {
    return "------B\r\nContent-Disposition: form-data; name=\"upfile\"; filename=\"" + name +
           "\"\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8\r\nxy\r\n------B--";
  };
  auto res = Post("attach-upload_image&type=pic&mid=2", body("a.jpg"), cookie, type);
  ASSERT_TRUE(res);
  auto uploads = site_.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  // The inner CRLF belongs to the file, while the one before the closing delimiter belongs to the
  // multipart framing and is not stored.
  EXPECT_EQ(uploads[0].content, "\xFF\xD8\r\nxy");
  // The paths are chosen by the site, so the expected script is built from what it reports as
  // stored.
  EXPECT_EQ(res->body,
            "<script>parent.setDisplayPic(\"" + uploads[0].path + "\",\"" + uploads[0].thumbPath + "\");</script>");
  EXPECT_TRUE(uploads[0].thumbPath.ends_with("_thumb.jpg"));

  // Requests are filed under the route alone, without "&type=pic&mid=2".
  auto recorded = site_.RequestsTo("attach-upload_image").back();
  EXPECT_EQ(recorded.body, body("a.jpg"));
  EXPECT_EQ(recorded.Header("Content-Type"), type);

  // The part still claims image/jpeg, so the refusal rests on the file name's extension.
  res = Post("attach-upload_image&type=pic&mid=2", body("a.php"), cookie, type);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "<script>alert(\"不允许的扩展名\");</script>");

  // The stored image is served where the answer says.
  auto image = Client().Get("/" + uploads[0].path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->body, "\xFF\xD8\r\nxy");
}

TEST_F(FakeTwcmsTest, RecordedHeaderNamesCompareWithoutCase) {
  auto c = Client();
  // The answer to this path is of no interest; the request only has to arrive and be recorded. The
  // names are sent in one letter case and looked up in another.
  ASSERT_TRUE(c.Get("/any", httplib::Headers{{"referer", "http://r.example/"}, {"X-PROBE", "1"}}));
  const FakeRequest recorded = site_.Requests().back();
  EXPECT_EQ(recorded.Header("Referer"), "http://r.example/");
  EXPECT_EQ(recorded.Header("x-probe"), "1");
}

TEST_F(FakeTwcmsTest, CategoryPageAndMaintenance) {
  auto c = Client();
  const std::string cookie = LogIn();
  httplib::Headers h{{"Cookie", cookie}};
  auto page = c.Get(Path("article-add&r=1460714789819"), h);
  ASSERT_TRUE(page);
  // Even without categories the page has the select, holding nothing but an option of value 0.
  EXPECT_NE(page->body.find(R"(<select name="cid" id="cid"><option value="0">没有分类</option></select>)"),
            std::string::npos);

  const int news = site_.AddCategory("News");
  site_.AddCategory("Channel", 0, true);
  ASSERT_TRUE(
      Post("category-set-ajax-1", "cid=&mid=2&type=0&upid=" + std::to_string(news) + "&name=NewsChild&alias=", cookie));
  // The options follow the tree, not the ids: NewsChild, id 3, comes directly after its parent
  // News and before Channel, id 2, with one ideographic space for its level.
  EXPECT_EQ(site_.CategorySelectHtml(),
            "<select name=\"cid\" id=\"cid\"><option value=\"0\">选择分类</option><option value=\"1\">|─News</option>"
            "<option value=\"3\">\u3000|─NewsChild</option><option value=\"2\" disabled=\"disabled\">|─Channel</option>"
            "</select>");

  // The cases build on each other. Category 1 cannot go while it holds the article; the article is
  // deleted, a second try finds nothing, and then the category goes, although NewsChild still
  // names it as its parent.
  struct Case {
    std::string route, form, answer;
  } cases[] = {
      {"category-del-ajax-1", "cid=1", R"({"err":1, "msg":"分类中有内容，请先删除内容", "name":""})"},
      {"article-del-ajax-1", "id=1&cid=1", R"({"err":0, "msg":"删除成功！", "name":""})"},
      {"article-del-ajax-1", "id=1&cid=1", R"({"err":1, "msg":"内容不存在！", "name":""})"},
      {"category-del-ajax-1", "cid=1", R"({"err":0, "msg":"删除完成", "name":""})"},
      {"tool-index-ajax-1", "dbcache=1&filecache=1", R"({"err":0, "msg":"清除完成！", "name":""})"},
      {"tool-index-ajax-1", "dbcache=1&filecache=1&runtime_db=1&runtime_file=1",
       R"({"err":0, "msg":"清除完成！", "name":""})"},
      {"article-auto_save-ajax-1", "id=&pic=x", R"({"err":0, "msg":"自动保存成功！", "name":""})"},
  };
  FakeArticle a;
  a.cid = news;
  // Stored before the loop starts, because the first case needs a category that is not empty; as
  // the first article of this site it has id 1.
  site_.AddArticle(a);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.route + " " + k.form);
    auto res = Post(k.route, k.form, cookie);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, k.answer);
  }
  // Only the 2.0 field names clear the caches.
  EXPECT_EQ(site_.CacheClearCount(), 1);
}

TEST_F(FakeTwcmsTest, DeletionsAndCategoryWritesAnswerAsTwcms) {
  const std::string cookie = LogIn();
  const int news = site_.AddCategory("News", 0, false, "news");
  FakeArticle a;
  a.cid = news;
  a.title = "T";
  const int first = site_.AddArticle(a);
  const int second = site_.AddArticle(a);
  // Fixes the starting count, so that the 1 expected after the loop means exactly one deletion was
  // booked.
  ASSERT_EQ(site_.Categories()[0].count, 2);

  // Deleting a category that does not exist is answered as a success, and asking for its JSON
  // gives an empty array. Of the four category writes only the last is accepted.
  struct Case {
    std::string route, form, answer;
  } cases[] = {
      {"category-get_category_json-ajax-1", "cid=9", "[]"},
      {"category-del-ajax-1", "cid=9", R"({"err":0, "msg":"删除完成", "name":""})"},
      {"article-del-ajax-1", "id=77&cid=" + std::to_string(news), R"({"err":1, "msg":"内容不存在！", "name":""})"},
      // A missing category: the article stays, stripped of what hangs on it.
      {"article-del-ajax-1", "id=" + std::to_string(first) + "&cid=9",
       R"({"err":1, "msg":"读取分类表出错！", "name":""})"},
      {"article-del-ajax-1", "id=" + std::to_string(second) + "&cid=" + std::to_string(news),
       R"({"err":0, "msg":"删除成功！", "name":""})"},
      {"category-set-ajax-1",
       "cid=&mid=2&type=0&upid=0&name=&alias=", R"({"err":1, "msg":"请填写分类名称", "name":"name"})"},
      {"category-set-ajax-1", "cid=&mid=2&type=0&upid=0&name=X&alias=a-b",
       R"({"err":1, "msg":"别名只能是 英文 数字 _", "name":"alias"})"},
      {"category-set-ajax-1", "cid=&mid=2&type=0&upid=0&name=X&alias=news",
       R"({"err":1, "msg":"已经被其它分类别名使用", "name":"alias"})"},
      {"category-set-ajax-1", "cid=&mid=2&type=1&upid=42&name=%E5%9B%BD&alias=guo&intro=i",
       R"({"err":0, "msg":"保存成功", "name":""})"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.route + " " + k.form);
    auto res = Post(k.route, k.form, cookie);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, k.answer);
  }
  ASSERT_EQ(site_.Articles().size(), 1u);
  // The survivor is the article posted with cid=9: the answer was an error, yet the attempt left
  // its mark.
  EXPECT_TRUE(site_.Articles()[0].damaged);
  // Only the second deletion lowered the count; the failed one left it alone.
  EXPECT_EQ(site_.Categories()[0].count, 1);
  ASSERT_EQ(site_.Categories().size(), 2u);
  const FakeCategory made = site_.Categories()[1];
  EXPECT_EQ(made.upid, 42);  // a parent that does not exist is taken
  EXPECT_TRUE(made.channel);

  auto json = Post("category-get_category_json-ajax-1", "cid=" + std::to_string(made.id), cookie);
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->body.starts_with("{\"cid\":\"" + std::to_string(made.id) + "\",")) << json->body;
  // The name was posted as %E5%9B%BD, the UTF-8 form of 国 (U+56FD), and comes back as a lower-case
  // JSON escape.
  EXPECT_NE(json->body.find(R"("name":"\u56fd")"), std::string::npos) << json->body;
}

TEST_F(FakeTwcmsTest, EditPageNamesTheArticlesCategory) {
  const std::string cookie = LogIn();
  // Takes id 1, so that the article's category is 2 and the page cannot pass by simply naming the
  // first one.
  site_.AddCategory("News");
  FakeArticle a;
  a.cid = site_.AddCategory("Other");
  const int id = site_.AddArticle(a);
  auto c = Client();
  httplib::Headers h{{"Cookie", cookie}};
  auto page = c.Get(Path("article-edit-id-" + std::to_string(id)), h);
  ASSERT_TRUE(page);
  // The category is looked for in the upload address, where the edit page puts it next to the
  // article id.
  EXPECT_NE(page->body.find("index.php?u=attach-upload_image&type=pic&mid=2&cid=2&id=" + std::to_string(id)),
            std::string::npos);
  auto missing = c.Get(Path("article-edit-id-99"), h);
  ASSERT_TRUE(missing);
  // A missing article gives a notice page with status 200, so only its text tells it from an edit
  // page.
  EXPECT_EQ(missing->status, 200);
  EXPECT_NE(missing->body.find("<title>操作提示！</title>"), std::string::npos);
  EXPECT_NE(missing->body.find("内容不存在！"), std::string::npos);
  EXPECT_EQ(missing->body.find("attach-upload_image"), std::string::npos);
  // Sent without the cookie header, so no upload address may show up.
  auto anonymous = c.Get(Path("article-edit-id-" + std::to_string(id)));
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->body.find("attach-upload_image"), std::string::npos);
}

// The article lists as TWCMS 2.0 answers them: the keyword filtered, titles
// cut to 80 characters with their flag marks after them, 20 rows a page,
// "暂无内容" for none.
TEST_F(FakeTwcmsTest, ArticleListsFilterTheKeywordAndMarkTheFlags) {
  const std::string cookie = LogIn();
  const int news = site_.AddCategory("News");
  const int other = site_.AddCategory("Other");
  FakeArticle marked;
  marked.cid = news;
  marked.title = "hA标点，测试一！";
  marked.flags = {0, 1, 3};
  site_.AddArticle(marked);
  FakeArticle longer;
  longer.cid = other;
  // Five characters over the limit of 80, to show the cut.
  longer.title = std::string(85, 'x');
  site_.AddArticle(longer);
  // Together with the long title this makes 26 articles in `other`, enough for a second page in
  // both the category list and the search for "row".
  for (int i = 0; i < 25; ++i) {
    FakeArticle a;
    a.cid = other;
    a.title = "row" + std::to_string(i);
    site_.AddArticle(a);
  }
  auto c = Client();
  httplib::Headers h{{"Cookie", cookie}};
  auto get = [&](const std::string& route) {
    auto res = c.Get(Path(route), h);
    return res ? res->body : std::string();
  };
  auto rows = [](const std::string& page) {
    int n = 0;
    // Counts the edit links, one for each row. Moving `pos` one on is what keeps the search from
    // finding the same link forever.
    for (std::size_t pos = 0; (pos = page.find("article-edit-id-", pos)) != std::string::npos; ++pos) ++n;
    return n;
  };
  // Punctuation goes from the keyword, so the whole title finds nothing;
  // a run of kept characters finds it, ASCII letters without case.
  const std::string part = get("article-index-keyword-%68%41%E6%A0%87%E7%82%B9%EF%BC%8C");  // "hA标点，"
  // The comma is dropped and "hA标点" remains, which stands unbroken in the title.
  EXPECT_EQ(rows(part), 1);
  // "hA标点，测试一！" searched whole is "hA标点测试一".
  EXPECT_EQ(rows(get("article-index-keyword-hA%E6%A0%87%E7%82%B9%EF%BC%8C%E6%B5%8B%E8%AF%95%E4%B8%80%EF%BC%81")), 0);
  // The row shows the title with its punctuation; only the keyword is filtered. The marks for
  // flags 0, 1 and 3 stand behind the link, outside the title.
  EXPECT_NE(part.find(">hA标点，测试一！</a><font color=\"BC0B0B\"> [图片] [推荐] [头条]</font></td>"), std::string::npos)
      << part;
  // Without its punctuation this is "测试一没", which occurs in no title.
  const std::string none = get("article-index-keyword-%E6%B5%8B%E8%AF%95%E4%B8%80%EF%BC%81%E6%B2%A1");  // "测试一！没"
  EXPECT_EQ(rows(none), 0);
  EXPECT_NE(none.find("暂无内容"), std::string::npos);
  EXPECT_EQ(rows(get("article-index-keyword-HA")), 1);
  // The bracket before and the tag after the 80 letters prove that exactly 80 are shown.
  EXPECT_NE(get("article-index-keyword-x").find(">" + std::string(80, 'x') + "</a>"), std::string::npos);
  // Newest first, 20 a page.
  const std::string first = get("article-index-cid-" + std::to_string(other));
  EXPECT_EQ(rows(first), 20);
  EXPECT_LT(first.find(">row24<"), first.find(">row23<"));
  // 26 articles less the 20 of the first page leave 6.
  EXPECT_EQ(rows(get("article-index-cid-" + std::to_string(other) + "-page-2")), 6);
  // The long title does not contain "row", so 25 matches leave 5 for this page.
  EXPECT_EQ(rows(get("article-index-keyword-row-page-2")), 5);
  // The edit page holds what the article is.
  FakeArticle withBody;
  withBody.cid = news;
  withBody.title = "t";
  withBody.alias = "al_1";
  withBody.content = "<p>a & b</p>";
  const std::string edit = get("article-edit-id-" + std::to_string(site_.AddArticle(withBody)));
  EXPECT_NE(edit.find("name=\"alias\" type=\"text\" class=\"inp\" value=\"al_1\""), std::string::npos);
  // The content sits escaped in the textarea, so a client has to undo the entities to get "<p>a &
  // b</p>" back.
  EXPECT_NE(edit.find(">&lt;p&gt;a &amp; b&lt;/p&gt;</textarea>"), std::string::npos) << edit;
}

// Two posts at the same moment take one id and the later replaces the
// earlier; a post that loses its answer may be stored later.
TEST_F(FakeTwcmsTest, PostsThatOverlapShareAnIdAndLatePostsAreStoredWhenDue) {
  const std::string cookie = LogIn();
  const int news = site_.AddCategory("News");
  // With each post taking 100 ms, the second one, sent about 30 ms after the first, arrives while
  // that is still in progress.
  site_.SetPostDuration(std::chrono::milliseconds(100));
  std::thread other([&] { Post("article-add-ajax-1", "cid=" + std::to_string(news) + "&title=a&content=12345", cookie); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto res = Post("article-add-ajax-1", "cid=" + std::to_string(news) + "&title=b&content=12345", cookie);
  // Joined before the ASSERT below: leaving the test with a joinable thread would end the whole
  // program, and the thread uses locals of this function by reference.
  other.join();
  ASSERT_TRUE(res);
  // The site reports success although one of the two articles is lost, so the answer alone does
  // not prove that both were stored.
  EXPECT_EQ(res->body, R"({"err":0, "msg":"发布完成", "name":""})");
  EXPECT_EQ(site_.Articles().size(), 1u);
  EXPECT_EQ(site_.Overlaps(), 1);
  // Back to no delay, so the late post below is not slowed as well.
  site_.SetPostDuration(std::chrono::milliseconds(0));

  // Lets the 33 seconds pass by `Advance`, in milliseconds, rather than by waiting.
  TestClock clock;
  site_.SetFault("article-add-ajax-1", FakeFault::DropThenStore(std::chrono::seconds(33)), 1);
  EXPECT_FALSE(Post("article-add-ajax-1", "cid=" + std::to_string(news) + "&title=late&content=12345", cookie));
  clock.Advance(32000);
  // At 32000 ms the article is not yet due; the next 1000 ms reach the 33 seconds exactly, and
  // then it must be there.
  EXPECT_EQ(site_.Articles().size(), 1u);
  clock.Advance(1000);
  ASSERT_EQ(site_.Articles().size(), 2u);
  EXPECT_EQ(site_.Articles()[1].title, "late");
}

TEST_F(FakeTwcmsTest, FaultsApplyPerRouteAndRunOut) {
  const std::string cookie = LogIn();
  // The last argument is how many requests the fault applies to: the first post gets "boom", the
  // next the normal answer.
  site_.SetFault("tool-rebuild-ajax-1", FakeFault::Answer("boom", 500), 1);
  auto res = Post("tool-rebuild-ajax-1", "re_cate=1", cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, "boom");
  res = Post("tool-rebuild-ajax-1", "re_cate=1", cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"err":0, "msg":"重新统计完成！", "name":""})");

  // A slow route still answers, and does its work.
  site_.SetFault("tool-rebuild-ajax-1", FakeFault::Slow(std::chrono::milliseconds(20)), 1);
  res = Post("tool-rebuild-ajax-1", "re_cate=1", cookie);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"err":0, "msg":"重新统计完成！", "name":""})");
  // Three posts but two rebuilds: the one answered by the fault did no work, while the slow one
  // did.
  EXPECT_EQ(site_.RebuildCount(), 2);

  // A hang outlasts the client's patience; the request is still recorded.
  site_.SetFault("tool-index-ajax-1", FakeFault::Hang());
  auto c = Client();
  // This client waits 300 ms instead of the fixture's 5 seconds, so the hang costs little time.
  c.set_read_timeout(0, 300000);
  EXPECT_FALSE(c.Post(Path("tool-index-ajax-1"), httplib::Headers{{"Cookie", cookie}}, "dbcache=1",
                      "application/x-www-form-urlencoded"));
  // Lets go of the request the site still holds, as this fault was set without a count.
  site_.ReleaseHangs();
  EXPECT_EQ(site_.RequestsTo("tool-index-ajax-1").size(), 1u);
}

// Uses its own site, because charset and user are options given when the site is built and the
// fixture builds its own with the defaults.
TEST(FakeTwcmsGbkTest, SpeaksGbkBothWays) {
  FakeTwcmsOptions options;
  options.charset = FakeCharset::Gbk;
  options.user = "管理员";
  FakeTwcms site(options);
  site.Start();
  httplib::Client c("127.0.0.1", site.port());
  auto page = c.Get("/admin/index.php?u=index-login");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=GBK");
  EXPECT_NE(page->body.find("charset=gbk"), std::string::npos);
  // The body is compared in GBK bytes; the header and the meta tag alone would not prove that the
  // text was converted.
  EXPECT_NE(page->body.find(Utf8ToGb("后台登录")), std::string::npos);

  // 管理员 in GBK percent-escapes.
  auto res = c.Post("/admin/index.php?u=index-login",
                    "FORM_HASH=ea48c8c5e580740b&username=%B9%DC%C0%ED%D4%B1&password=admin888",
                    "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, Utf8ToGb(R"({"name":"", "message":"登录成功！"})"));
  auto login = site.RequestsTo("index-login").back();
  // `Field` gives the name decoded to UTF-8, while `raw` keeps the escapes as sent: three
  // characters of two bytes each. The username is the second field, hence index 1.
  EXPECT_EQ(login.Field("username"), "管理员");
  EXPECT_EQ(login.form[1].raw, "%B9%DC%C0%ED%D4%B1");
}

}  // namespace
}  // namespace pm::test
