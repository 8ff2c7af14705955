#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "net/http_engine_testing.h"

#include "twcms/admin_session.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

TEST(NormaliseUrlPartTest, CleansDomainsAndAdminDirectories) {
  struct Case {
    const char* entry;
    const char* cleaned;
  } cases[] = {
      {"HTTPS://Example.COM//", "Example.COM"},
      {"http://www.a.cn:8080/", "www.a.cn:8080"},
      {"/admin/", "admin"},
      {"a//b", "ab"},
      {" ad min \t", "admin"},  // spaces go first, then the trim takes the tab
      {"\u3000后台\u3000", "后台"},
      {"/", ""},
      {"hTtP://x/y", "x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(GbToUtf8(NormaliseUrlPart(Utf8ToGb(c.entry))), c.cleaned);
  }
}

// A scheme typed in front of the domain decides the HTTPS box.
TEST(NormaliseUrlPartTest, TellsTheSchemeTypedInFrontOfADomain) {
  struct Case {
    const char* entry;
    std::optional<bool> https;
  } cases[] = {{"https://example.com", true}, {" HTTPS://Example.com/", true}, {"\u3000https://a.cn", true},
               {"http://example.com", false}, {"HtTp://a.cn:81", false},      {"example.com", std::nullopt},
               {"example.com/https://", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(HttpsTypedIn(Utf8ToGb(c.entry)), c.https) << c.entry;
}

TEST(AdminUrlTest, JoinsSchemeDomainDirectoryAndRoute) {
  AdminSession s;
  s.domain = "example.com:81";
  s.adminDir = "manage";
  EXPECT_EQ(AdminUrl(s, route::kLogin), "http://example.com:81/manage/index.php?u=index-login");
  s.useHttps = true;
  EXPECT_EQ(AdminUrl(s, route::kUploadImage),
            "https://example.com:81/manage/index.php?u=attach-upload_image&type=pic&mid=2");
}

class LoginTest : public ::testing::TestWithParam<int> {
 protected:
  TempProgramDir dir_;
};

TEST_P(LoginTest, SendsTheFormInTheSiteEncodingAndJudgesTheMarker) {
  struct Case {
    const char* what;
    FakeCharset charset;
    const char* user;
    const char* loginPage;  // "" for the built-in one
    const char* hash;
    const char* password;  // what the client sends
    bool ok;
    const char* rawUser;  // the user name as it was on the wire
  } cases[] = {
      {"utf-8 site", FakeCharset::Utf8, "管理 员", "", "ea48c8c5e580740b", "admin888", true,
       "%E7%AE%A1%E7%90%86%20%E5%91%98"},
      {"gbk site", FakeCharset::Gbk, "管理 员", "", "ea48c8c5e580740b", "admin888", true, "%B9%DC%C0%ED%20%D4%B1"},
      {"hash in capitals, single quotes", FakeCharset::Utf8, "admin",
       "<html><body><form><INPUT type=hidden NAME='FORM_HASH' VALUE='ab12'></form></body></html>", "ab12", "admin888",
       true, "admin"},
      {"wrong password", FakeCharset::Utf8, "admin", "", "ea48c8c5e580740b", "nope", false, "admin"},
      {"form without hash", FakeCharset::Gbk, "admin", "<html><body><input name=password></body></html>", "",
       "admin888", false, "admin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTwcmsOptions options;
    options.charset = c.charset;
    options.user = c.user;
    FakeTwcms site(options);
    if (*c.loginPage) site.SetLoginPage(c.loginPage);
    if (*c.hash) site.SetFormHash(c.hash);
    site.Start();
    AdminSession session = SessionFor(site, GetParam());
    session.password = c.password;

    EXPECT_EQ(Login(session, dir_.Path()), c.ok);
    EXPECT_EQ(session.formHash, c.hash);
    auto posts = site.RequestsTo("index-login");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].method, "GET");
    EXPECT_EQ(posts[1].method, "POST");
    EXPECT_EQ(posts[1].FieldNames(), (std::vector<std::string>{"FORM_HASH", "username", "password"}));
    EXPECT_EQ(posts[1].form[0].value, c.hash);
    EXPECT_EQ(posts[1].form[1].raw, c.rawUser);
    EXPECT_EQ(posts[1].Field("username"), c.user);
    EXPECT_EQ(site.LoginCount(), c.ok ? 1 : 0);
  }
}

TEST_P(LoginTest, AnAlreadyLoggedInAnswerCountsAsSuccess) {
  FakeTwcms site;
  site.Start();
  AdminSession session = SessionFor(site, GetParam());
  ASSERT_TRUE(Login(session, dir_.Path()));
  ASSERT_TRUE(Login(session, dir_.Path()));
  // The second post carried the session cookie and got the redirect script.
  EXPECT_EQ(site.LoginCount(), 1);
  EXPECT_FALSE(dir_.Exists("登录失败.htm"));
}

TEST_P(LoginTest, EitherMarkerInAnyLetterCaseIsSuccess) {
  struct Case {
    const char* answer;
    bool ok;
  } cases[] = {
      {"{\"name\":\"\", \"message\":\"登录成功！\"}", true},
      {"<HTML><SCRIPT>Top.Location=\"./\"</SCRIPT></HTML>", true},
      {"<script>top.location.href=\"./\"</script>", false},
      {"{\"name\":\"\", \"message\":\"登录成功\"}", false},  // no full-width "！"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeTwcms site;
    site.SetFault("POST index-login", FakeFault::Answer(c.answer), 1);
    site.Start();
    AdminSession session = SessionFor(site, GetParam());
    EXPECT_EQ(Login(session, dir_.Path()), c.ok);
  }
}

// Only a missing answer is worth another try: a refusal tried again counts
// against the site's limit of failed logins per address, and a page without
// a login form will not grow one.
TEST_P(LoginTest, RefusalsAndPagesWithoutAFormAreToldApartFromMissingAnswers) {
  testing::ScaleTimeLimits(0.02);  // 30 s become 600 ms
  using Kind = LoginFailure::Kind;
  struct Case {
    const char* what;
    std::function<void(FakeTwcms&, AdminSession&)> arrange;
    Kind kind;
    const char* message;  // "" when any
    std::size_t posts;
    bool fileWritten;
  };
  const Case cases[] = {
      {"wrong password", [](FakeTwcms&, AdminSession& s) { s.password = "wrong"; }, Kind::Refused,
       "啊哦，帐号或密码不正确！", 1, true},
      {"maintenance page",
       [](FakeTwcms& f, AdminSession&) {
         f.SetLoginPage("<html><head><title>网站维护中</title></head><body><p>稍后再来</p></body></html>");
       },
       Kind::NoLoginForm, "网站维护中", 0, true},
      {"wrong admin folder", [](FakeTwcms&, AdminSession& s) { s.adminDir = "houtai"; }, Kind::NoLoginForm, "", 0,
       true},
      {"login page never answers", [](FakeTwcms& f, AdminSession&) { f.SetFault("GET index-login", FakeFault::Hang()); },
       Kind::NoAnswer, "等待回应超时", 0, false},
      {"a proxy's error page",
       [](FakeTwcms& f, AdminSession&) { f.SetFault("POST index-login", FakeFault::Answer("Bad Gateway", 502)); },
       Kind::NoAnswer, "服务器错误 502", 1, true},
      {"nothing listens", [](FakeTwcms& f, AdminSession&) { f.Stop(); }, Kind::NoAnswer, "连接被拒绝", 0, false},
      // JSON as other encoders write it: blanks after the colons, characters escaped.
      {"a refusal in escaped JSON",
       [](FakeTwcms& f, AdminSession&) {
         f.SetFault("POST index-login",
                    FakeFault::Answer("{\"name\": \"password\", \"message\": \"\\u554a\\u54e6\\uff0c\\u5e10\\u53f7\\u6216"
                                      "\\u5bc6\\u7801\\u4e0d\\u6b63\\u786e\\uff01\"}"));
       },
       Kind::Refused, "啊哦，帐号或密码不正确！", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempProgramDir dir;
    FakeTwcms site;
    site.Start();
    AdminSession session = SessionFor(site, GetParam());
    c.arrange(site, session);
    LoginFailure failure;
    EXPECT_FALSE(Login(session, dir.Path(), &failure));
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.Retriable(), c.kind == Kind::NoAnswer);
    if (*c.message) {
      EXPECT_EQ(GbToUtf8(failure.message), c.message);
    }
    EXPECT_FALSE(failure.message.empty());
    std::size_t posts = 0;
    for (const FakeRequest& r : site.Requests()) posts += r.method == "POST" ? 1 : 0;
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(dir.Exists("登录失败.htm"), c.fileWritten);
    site.ReleaseHangs();
  }
  testing::ScaleTimeLimits(1);
}

// The page is kept as the site sent it, so its own charset declaration
// stays true whatever form it takes.
TEST_P(LoginTest, AFailureLeavesTheAnswerByteForByte) {
  FakeTwcms site;
  site.Start();
  AdminSession session = SessionFor(site, GetParam());
  const std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=\"utf-8\"\" /></head>"
      "<body>请输入验证码 charset=UTF-8 charset=utf-8</body></html>";
  site.SetFault("POST index-login", FakeFault::Answer(page), 1);
  EXPECT_FALSE(Login(session, dir_.Path()));
  EXPECT_EQ(dir_.Read("登录失败.htm"), page);

  // The next failure replaces it, an empty answer with an empty file.
  site.SetFault("POST index-login", FakeFault::Answer(""), 1);
  EXPECT_FALSE(Login(session, dir_.Path()));
  EXPECT_TRUE(dir_.Exists("登录失败.htm"));
  EXPECT_EQ(dir_.Read("登录失败.htm"), "");

  // No answer at all leaves the last page in place.
  site.SetFault("POST index-login", FakeFault::Answer(page), 1);
  EXPECT_FALSE(Login(session, dir_.Path()));
  site.Stop();
  EXPECT_FALSE(Login(session, dir_.Path()));
  EXPECT_EQ(dir_.Read("登录失败.htm"), page);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, LoginTest, ::testing::Values(0, 1), MethodName);

// Several sites failing at once still leave one whole answer in the file.
TEST(LoginFailureFileTest, ConcurrentFailuresNeverMix) {
  TempProgramDir dir;
  const std::string a(200000, 'a'), b(200000, 'b');
  FakeTwcms siteA, siteB;
  siteA.SetFault("index-login", FakeFault::Answer(a));
  siteB.SetFault("index-login", FakeFault::Answer(b));
  siteA.Start();
  siteB.Start();
  auto fail = [&](FakeTwcms& site) {
    for (int i = 0; i < 5; ++i) {
      AdminSession s = SessionFor(site, 1);
      Login(s, dir.Path());
    }
  };
  std::thread t1(fail, std::ref(siteA)), t2(fail, std::ref(siteB));
  t1.join();
  t2.join();
  const std::string file = dir.Read("登录失败.htm");
  EXPECT_TRUE(file == a || file == b) << file.size();
}

// The access method is asked afresh for every request, so a change made
// while a site is being served takes effect at its next request.
TEST(LoginAccessMethodTest, TheSessionAsksItsProviderBeforeEveryRequest) {
  TempProgramDir dir;
  FakeTwcms site;
  site.Start();
  AdminSession session = SessionFor(site, 0);
  int asked = 0;
  session.accessMethod = [&] { return ++asked == 1 ? AccessMethod::ViaProxy : AccessMethod::Direct; };
  Login(session, dir.Path());
  EXPECT_EQ(asked, 2);  // the login page, then the post
}

}  // namespace
}  // namespace pm::test
