/*
 * Checks how a draft becomes the article form, which requests surround that form, and when
 * publishing counts as a success. The first tests call the field list, the post builder and the
 * name generator without a site. The PublishTest cases log in to a fake site, publish through
 * PublishArticle and compare what the site recorded: routes, decoded fields, raw bodies, uploads
 * and stored articles. Drafts hold GB text while the expected values are UTF-8, because the fake
 * decodes the form before it is compared.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "twcms/publish.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Keeps the fields as an ordered list of pairs, not a map, so that a comparison also notices a
// changed order and each repeated "flag[]".
Fields Decoded(const FakeRequest& r) {
  Fields out;
  for (const FakeFormField& f : r.form) out.emplace_back(f.name, f.value);
  return out;
}

ArticleDraft BaseDraft(int categoryId) {
  ArticleDraft d;
  d.categoryId = categoryId;
  d.title = Utf8ToGb("标题 一");
  d.content = Utf8ToGb("<p>正文内容</p>");
  d.alias = "a_1";
  d.tags = Utf8ToGb("标签");
  d.author = Utf8ToGb("作者");
  d.seoKeywords = Utf8ToGb("关键词");
  d.source = "http://src.example/";
  // Equal limits leave one possible draw, which lets Expected name "88" outright.
  d.viewsMin = d.viewsMax = 88;
  return d;
}

// The fields of BaseDraft as the server decodes them, with the given flags,
// content and "isremote", and "pic" when given.
Fields Expected(int cid, const std::string& content, const std::vector<std::string>& flags, const std::string& isremote,
                const std::optional<std::string>& pic = {}) {
  // The order is part of the check. The alias sits at index 3, and a test below overwrites it by
  // that index.
  Fields f = {
      {"cid", std::to_string(cid)}, {"title", "标题 一"}, {"content", content}, {"alias", "a_1"}, {"tags", "标签"}};
  for (const std::string& flag : flags) f.emplace_back("flag[]", flag);
  // BaseDraft sets no SEO description, and the form is expected to carry the title in its place.
  Fields rest = {{"author", "作者"},    {"source", "http://src.example/"}, {"views", "88"},
                 {"iscomment", "0"},    {"seo_keywords", "关键词"},        {"seo_description", "标题 一"},
                 {"isremote", isremote}};
  f.insert(f.end(), rest.begin(), rest.end());
  if (pic) f.emplace_back("pic", *pic);
  return f;
}

TEST(FormFieldListTest, EncodesValuesInTheSiteEncodingAndKeepsNames) {
  FormFieldList list;
  list.Add("flag[]", "1");
  // A field without a name is dropped, whereas the next one, with a name but no value, stays as
  // "empty=".
  list.Add("", "skipped");
  list.Add("empty", "");
  // Covers the escapes that differ between encoders: a space becomes %20 and not "+", and "~"
  // becomes %7E. The first character gives E4 B8 AD in UTF-8 but D6 D0 in GBK, so the two results
  // show that the conversion happens at encoding time.
  list.Add("t", Utf8ToGb("中文 a&b=c~"));
  EXPECT_EQ(list.Encode(kSiteUtf8), "flag[]=1&empty=&t=%E4%B8%AD%E6%96%87%20a%26b%3Dc%7E");
  EXPECT_EQ(list.Encode(kSiteGbk), "flag[]=1&empty=&t=%D6%D0%CE%C4%20a%26b%3Dc%7E");
}

TEST(BuildArticlePostTest, TimeLimitAndViews) {
  ArticleDraft d = BaseDraft(1);
  EXPECT_EQ(BuildArticlePost(d, "").timeLimitSeconds, 30);
  d.localiseRemoteImages = true;
  EXPECT_EQ(BuildArticlePost(d, "").timeLimitSeconds, 180);

  // Limits given the wrong way round are still usable: 9 and 3 must draw from 3 to 9. The low and
  // high columns hold the range expected after that swap.
  struct Case {
    int min, max, low, high;
  } cases[] = {{50, 150, 50, 150}, {3, 6, 3, 6}, {7, 7, 7, 7}, {9, 3, 3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    d.viewsMin = c.min;
    d.viewsMax = c.max;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 400; ++i) {
      Text views;
      const ArticlePost post = BuildArticlePost(d, "");
      for (const auto& [name, value] : post.fields.fields())
        if (name == "views") views = value;
      const int v = std::stoi(views);
      ASSERT_GE(v, c.low);
      ASSERT_LE(v, c.high);
      sawLow |= v == c.low;
      sawHigh |= v == c.high;
    }
    // Only narrow ranges must show both ends. With even draws, 3 to 9 has seven values and 400
    // tries practically cannot miss one, but 50 to 150 has 101 values and would miss a given end
    // in about 2% of runs.
    if (c.high - c.low < 10) {
      EXPECT_TRUE(sawLow && sawHigh);  // both ends included
    }
  }
}

// The three classes must turn up across all 50 names, 400 characters in total. A single name may
// lack one of them.
TEST(RandomUploadNameTest, EightCharactersOfAllThreeClasses) {
  bool digit = false, lower = false, upper = false;
  for (int i = 0; i < 50; ++i) {
    const Text name = RandomUploadName();
    ASSERT_EQ(name.size(), 8u);
    for (char c : name) {
      // The cast matters because the character functions are undefined for negative values, which
      // a plain char can hold.
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
      digit |= std::isdigit(static_cast<unsigned char>(c)) != 0;
      lower |= std::islower(static_cast<unsigned char>(c)) != 0;
      upper |= std::isupper(static_cast<unsigned char>(c)) != 0;
    }
  }
  EXPECT_TRUE(digit && lower && upper);
}

// Runs each test once per access method. The category and the image are registered before the site
// starts, and the request record is emptied after the login so that routes begin with the
// publishing itself.
class PublishTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    news_ = site_.AddCategory("News");
    site_.ServeFile("/img/a.jpg", image_);
    site_.Start();
    session_ = SessionFor(site_, GetParam());
    ASSERT_TRUE(Login(session_, dir_.Path()));
    site_.ClearRequests();
  }

  TempProgramDir dir_;
  FakeTwcms site_;
  AdminSession session_;
  int news_ = 0;
  // Built with explicit lengths because a plain literal would end at the zero byte. The line
  // breaks and the "--x" resemble multipart syntax, so an upload that treats the image as text or
  // stops at a zero byte fails the comparison.
  const std::string image_ = std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\0\r\n--x\r\n", 8) + "JFIF";
};

TEST_P(PublishTest, SendsTheFieldsInOrderWithOnlyTheFlagsThatAreOn) {
  const std::string jpg = "<p><img src=\"/a.jpg\">正文</p>";
  const std::string webp = "<p><img src=\"/a.webp\">正文</p>";
  // The img tag points to a webp and the GIF is only mentioned in the text, yet flag 5 is
  // expected. The tag and the extension are thus looked for separately and in either case, while
  // the webp-only content above has no accepted extension and loses the flag.
  const std::string apart = "<p><IMG SRC=\"/a.webp\"> 另见 b.GIF</p>";
  struct Case {
    const char* what;
    std::string content;
    AttributeFlags flags;
    bool remote;
    std::vector<std::string> sent;
  } cases[] = {
      {"all off", "<p>正文内容</p>", {}, false, {}},
      {"all on, jpg", jpg, {true, true, true, true, true}, false, {"1", "2", "3", "4", "5"}},
      {"slide, webp only", webp, {false, false, false, false, true}, false, {}},
      {"slide, tag and extension apart", apart, {false, false, false, false, true}, false, {"5"}},
      {"recommend and featured, remote images", "<p>正文内容</p>", {true, false, false, true, false}, true, {"1", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site_.ClearRequests();
    ArticleDraft d = BaseDraft(news_);
    d.content = Utf8ToGb(c.content);
    d.flags = c.flags;
    d.localiseRemoteImages = c.remote;
    d.alias.clear();
    EXPECT_TRUE(PublishArticle(session_, d));
    auto posts = site_.RequestsTo("article-add-ajax-1");
    ASSERT_EQ(posts.size(), 1u);
    // "isremote" is empty when the option is off, not "0".
    Fields expected = Expected(news_, c.content, c.sent, c.remote ? "1" : "");
    expected[3].second = "";  // no alias
    EXPECT_EQ(Decoded(posts[0]), expected);
    // The site marks "has images" (flag 0) only when told to.
    std::set<int> stored;
    for (const std::string& f : c.sent) stored.insert(std::stoi(f));
    EXPECT_EQ(site_.Articles().back().flags, stored);
  }
}

// Without an image, or with one already on the site, the article form is the only request. A
// remote image is first downloaded, then uploaded, then named in an auto-save, and only then is
// the article posted. A refused upload does not shorten that sequence: it leaves the picture empty
// and the article is still published.
TEST_P(PublishTest, ThumbnailCases) {
  struct Case {
    const char* what;
    std::string content;
    bool refuseUpload;
    std::vector<std::string> routes;
  } cases[] = {
      {"no image", "<p>无图片内容</p>", false, {"article-add-ajax-1"}},
      {"site-relative", "<p><IMG SRC='/upload/a.png'></p>", false, {"article-add-ajax-1"}},
      {"remote",
       "<p><img alt=\"x\" src=\"" + site_.BaseUrl() + "/img/a.jpg\" /></p>",
       false,
       {"/img/a.jpg", "attach-upload_image", "article-auto_save-ajax-1", "article-add-ajax-1"}},
      {"remote, upload refused",
       "<p><img src=\"" + site_.BaseUrl() + "/img/a.jpg\"></p>",
       true,
       {"/img/a.jpg", "attach-upload_image", "article-auto_save-ajax-1", "article-add-ajax-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site_.ClearRequests();
    site_.ClearFaults();
    if (c.refuseUpload)
      site_.SetFault("attach-upload_image", FakeFault::Answer("<script>alert(\"不允许的扩展名\");</script>"));
    const std::size_t uploadsBefore = site_.Uploads().size();
    ArticleDraft d = BaseDraft(news_);
    d.alias.clear();
    d.content = Utf8ToGb(c.content);
    d.autoThumbnail = true;
    EXPECT_TRUE(PublishArticle(session_, d));
    EXPECT_EQ(site_.Routes(), c.routes);

    const FakeRequest post = site_.RequestsTo("article-add-ajax-1").at(0);
    // With the automatic thumbnail on, "pic" is sent even when it is empty; drafts without that
    // option have no such field at all.
    ASSERT_TRUE(post.Has("pic"));
    EXPECT_EQ(post.FieldNames().back(), "pic");
    if (c.routes.size() == 1) {
      EXPECT_EQ(post.Field("pic"), c.what == std::string("no image") ? "" : "/upload/a.png");
      if (post.Field("pic") != "") {
        EXPECT_EQ(post.form.back().raw, "%2Fupload%2Fa.png");
      }
      continue;
    }
    const FakeRequest upload = site_.RequestsTo("attach-upload_image").at(0);
    const FakeRequest autoSave = site_.RequestsTo("article-auto_save-ajax-1").at(0);
    ASSERT_EQ(upload.parts.size(), 1u);
    // The upload name is random, so its eight characters are taken from the request and put into
    // the expected body. The rest, ".jpg" included, is fixed.
    const std::string name = upload.parts[0].filename.substr(0, 8);
    // Compared byte for byte. The marker lines carry two dashes more than the boundary in the
    // header, and no line break follows the closing one.
    EXPECT_EQ(upload.body,
              "------WebKitFormBoundaryAAxBaVCxk2JR6rjH\r\nContent-Disposition: form-data; name=\"upfile\"; "
              "filename=\"" +
                  name + ".jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + image_ +
                  "\r\n------WebKitFormBoundaryAAxBaVCxk2JR6rjH--");
    EXPECT_EQ(upload.Header("Content-Type"), "multipart/form-data; boundary=----WebKitFormBoundaryAAxBaVCxk2JR6rjH");
    EXPECT_EQ(upload.Header("Referer"), site_.AdminUrl("article-add&r=1460596744848"));

    // Stays empty when the upload is refused, which is then what the form, the stored article and
    // the auto-save must hold.
    std::string address;
    if (!c.refuseUpload) {
      ASSERT_EQ(site_.Uploads().size(), uploadsBefore + 1);
      address = site_.Uploads().back().thumbPath;  // the address before the closing marker
      EXPECT_EQ(site_.Uploads().back().content, image_);
    }
    EXPECT_EQ(post.Field("pic"), address);
    EXPECT_EQ(site_.Articles().back().pic, address);
    std::string escaped;
    for (char ch : address) escaped += ch == '/' ? std::string("%2F") : std::string(1, ch);
    // The author goes as GBK escapes whatever the site encoding.
    EXPECT_EQ(autoSave.body, "id=&color=&seo_title=&cid=9&title=&content=&alias=&tags=&intro=&pic=" + escaped +
                                 "&author=%D7%F7%D5%DF&source=&views=0&seo_keywords=&seo_description=");
    // A fresh engine: method 2 sends none of the login's cookies, method 1
    // the site entry's.
    EXPECT_EQ(autoSave.cookies.count("twcms_admauth"), GetParam() == 0 ? 1u : 0u);
  }
}

// Whatever an image address returns that is no image (an error page, a
// local service's answer, a file past the cap) stays here; the article goes
// out without a picture and the site's log row says why.
TEST_P(PublishTest, OnlyAnImageIsUploadedAsTheThumbnail) {
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
  site_.ServeFile("/img/p.png", png, "image/png");
  site_.ServeFile("/img/w.webp", webp, "image/webp");
  // The address ends in .jpg but the content is HTML, so going by the extension would wrongly
  // accept it.
  site_.ServeFile("/img/page.jpg", "<html><body>admin panel</body></html>", "text/html");
  // Starts with valid JPEG bytes and is three bytes over the cap, so that size is the only ground
  // for turning it down.
  site_.ServeFile("/img/huge.jpg", std::string("\xFF\xD8\xFF", 3) + std::string(kMaxImageBytes, 'x'));
  struct Case {
    std::string src;
    bool uploaded;
    const char* logged;  // part of the log line, "" for none
  } cases[] = {
      {site_.BaseUrl() + "/img/p.png", true, ""},
      {site_.BaseUrl() + "/img/w.webp", true, ""},
      {site_.BaseUrl() + "/img/page.jpg", false, "不是图片"},
      {site_.BaseUrl() + "/img/huge.jpg", false, "过大"},
      {"http://169.254.169.254/latest/meta-data/", false, "本机链路"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    site_.ClearRequests();
    std::vector<std::string> lines;
    session_.SetLog([&](const Text& line) { lines.push_back(GbToUtf8(line)); });
    // Uploads add up over the cases, so each case looks at the difference.
    const std::size_t uploadsBefore = site_.Uploads().size();
    ArticleDraft d = BaseDraft(news_);
    d.alias.clear();
    d.content = Utf8ToGb("<p><img src=\"" + c.src + "\"></p>");
    d.autoThumbnail = true;
    EXPECT_TRUE(PublishArticle(session_, d));
    EXPECT_EQ(site_.Uploads().size() - uploadsBefore, c.uploaded ? 1u : 0u);
    // No upload request may exist for a rejected file: the decision falls before anything is sent
    // to the site.
    EXPECT_EQ(site_.RequestsTo("attach-upload_image").size(), c.uploaded ? 1u : 0u);
    EXPECT_EQ(site_.RequestsTo("article-add-ajax-1").at(0).Field("pic").empty(), !c.uploaded);
    if (*c.logged) {
      std::string all;
      for (const std::string& line : lines) all += line + "\n";
      EXPECT_NE(all.find(c.logged), std::string::npos) << all;
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  // The callback refers to a list that lived only inside the loop, so it must not remain in the
  // session.
  session_.SetLog({});
}

// PublishArticle writes the drawn flags back into the draft, which is how the test knows what to
// expect in the form.
TEST_P(PublishTest, RandomAttributesAreDrawnAndLeftInTheDraft) {
  int on = 0;
  for (int i = 0; i < 20; ++i) {
    site_.ClearRequests();
    ArticleDraft d = BaseDraft(news_);
    d.alias.clear();
    // The jpg keeps a drawn slide flag from being dropped for want of an image.
    d.content = Utf8ToGb("<p><img src=\"/a.jpg\">正文</p>");
    d.randomAttributes = true;
    ASSERT_TRUE(PublishArticle(session_, d));
    std::vector<std::string> expected;
    const bool flags[] = {d.flags.recommend, d.flags.hot, d.flags.headline, d.flags.featured, d.flags.slide};
    for (int f = 0; f < 5; ++f)
      if (flags[f]) {
        expected.push_back(std::to_string(f + 1));
        ++on;
      }
    EXPECT_EQ(site_.RequestsTo("article-add-ajax-1").at(0).Fields("flag[]"), expected);
  }
  // 20 articles with five flags make 100 draws. At even odds about 50 are on with a deviation of
  // 5, so the limits lie five deviations away and chance failures are very rare.
  EXPECT_GT(on, 25);
  EXPECT_LT(on, 75);
}

TEST_P(PublishTest, SuccessOnlyWithTheQuotedMarker) {
  struct Case {
    const char* what;
    // Unset leaves the site's real answer in place, while a set but empty string makes the site
    // answer with nothing.
    std::optional<std::string> answer;  // a fault answer instead of the site's
    int cid;
    bool ok;
  } cases[] = {
      {"published", {}, 1, true},
      {"no such category", {}, 99, false},
      {"empty answer", "", 1, false},
      {"marker without quotes", "发布完成", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site_.ClearFaults();
    if (c.answer) site_.SetFault("article-add-ajax-1", FakeFault::Answer(*c.answer));
    // The 1 in the table stands for the real category; 99 is passed on as it is.
    ArticleDraft d = BaseDraft(c.cid == 1 ? news_ : c.cid);
    d.alias.clear();
    EXPECT_EQ(PublishArticle(session_, d), c.ok);
  }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, PublishTest, ::testing::Values(0, 1), MethodName);

TEST(PublishGbkTest, ValuesGoAsGbkEscapes) {
  TempProgramDir dir;
  FakeTwcmsOptions options;
  options.charset = FakeCharset::Gbk;
  FakeTwcms site(options);
  const int news = site.AddCategory("新闻");
  site.Start();
  AdminSession session = SessionFor(site, 1);
  ASSERT_TRUE(Login(session, dir.Path()));
  ArticleDraft d = BaseDraft(news);
  ASSERT_TRUE(PublishArticle(session, d));
  const FakeRequest post = site.RequestsTo("article-add-ajax-1").at(0);
  EXPECT_EQ(Decoded(post), Expected(news, "<p>正文内容</p>", {}, ""));
  EXPECT_EQ(post.form[1].raw, "%B1%EA%CC%E2%20%D2%BB");
  // Second from the end because "isremote" closes the form when no "pic" is sent.
  EXPECT_EQ(post.form.at(post.form.size() - 2).raw, "%B1%EA%CC%E2%20%D2%BB");  // seo_description
  EXPECT_EQ(site.Articles().at(0).title, "标题 一");
}

}  // namespace
}  // namespace pm::test
