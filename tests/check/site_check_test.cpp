// The site check against fake sites, one fault each: what state it reports,
// what reason it gives, and that it never posts more than one login per site.
#include "check/site_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/http_engine_testing.h"
#include "platform/charset.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"
#include "support/tls_test_cert.h"

namespace pm {
namespace {

using test::FakeTwcms;
using test::FakeTwcmsOptions;

// Runs CheckSite and CheckSites against fake servers and compares verdict, login state and reasons
// with the fault a test has set up. SiteFor gives a record that is in order, the test spoils the
// record or the fake, and Check runs it with the limits of the fixture. Login posts are counted
// from the requests the fake received, not from what the result claims, and loading the login page
// with a GET is not counted. The last two tests call the helpers for refusal texts and certificate
// dates directly, without a server.
int LoginPosts(const FakeTwcms& site) {
  int posts = 0;
  for (const test::FakeRequest& r : site.RequestsTo("index-login")) posts += r.method == "POST" ? 1 : 0;
  return posts;
}

std::string Reasons(const SiteCheckResult& result) { return GbToUtf8(ReasonsText(result)); }

class SiteCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test judges folders that
    // could not be made.
    ASSERT_TRUE(dir_.Ok() && articles_.Ok() && empty_.Ok());
    // The one file that matches "*.txt". It gives the fileCount of 1 and keeps the reason about an
    // empty folder out of tests that are after another fault.
    articles_.Write("one.txt", "标题\r\n正文");
  }
  // The setting is made through a free function and would outlast the test. TearDown also runs
  // after a failed ASSERT, so the next test starts without it.
  void TearDown() override { testing::SetExtraTrustedCertificates(""); }

  // A site record for `site` whose settings are all in order.
  SiteConfig SiteFor(const FakeTwcms& site) const {
    SiteConfig config;
    config.enabled = true;
    config.domain = site.Domain();
    config.adminDirectory = site.options().adminDir;
    config.userName = Utf8ToGb(site.options().user);
    config.password = Utf8ToGb(site.options().password);
    config.articleDirectory = Utf8ToGb(articles_.Path());
    config.fileFilter = "*.txt";
    return config;
  }
  SiteCheckResult Check(const SiteConfig& config) { return CheckSite(config, limits_, Utf8ToGb(dir_.Path())); }

  test::TempProgramDir dir_{"pm-check"}, articles_{"pm-check-articles"}, empty_{"pm-check-empty"};
  // The 400 ms delay of the "slow" row lies between the two limits: above 150, so the answer is
  // called slow, and far below 5000, so the request does not run out of time.
  SiteCheckLimits limits_{.timeLimitMs = 5000, .slowFirstByteMs = 150};
};

TEST_F(SiteCheckTest, ASiteInOrderIsFineAfterOneLoginAndLooksAtItsCategories) {
  FakeTwcms site;
  const int news = site.AddCategory("News");
  site.Start();
  SiteConfig config = SiteFor(site);
  // Has to be an id the fake really holds; an unknown id would turn the verdict into Attention.
  config.chosenCategoryIds = std::to_string(news);
  const SiteCheckResult result = Check(config);
  EXPECT_EQ(result.verdict, CheckVerdict::Ok) << Reasons(result);
  EXPECT_TRUE(result.reachable);
  // Zero is a valid time, as a local fake may answer within the same millisecond.
  EXPECT_GE(result.firstByteMs, 0);
  EXPECT_EQ(result.login, LoginState::Ok);
  EXPECT_TRUE(result.categoriesRead);
  EXPECT_EQ(result.categoriesChosen, 1);
  EXPECT_EQ(result.fileCount, 1);
  // The fake speaks plain HTTP here, so there is no certificate to count days for.
  EXPECT_EQ(result.certificateDaysLeft, ProbeResult::kNoCertificate);
  EXPECT_EQ(Reasons(result), "正常");
  EXPECT_EQ(LoginPosts(site), 1);
  EXPECT_TRUE(site.Articles().empty());  // a check posts nothing
}

// One fake per fault; every row names the state, a piece of the reason and
// the login posts the site saw.
TEST_F(SiteCheckTest, EachFaultGivesItsStateAndReason) {
  struct Case {
    const char* name;
    std::function<void(FakeTwcms&, SiteConfig&)> arrange;  // after Start
    CheckVerdict verdict;
    LoginState login;
    const char* reason;
    int loginPosts;
  };
  // A local copy that the lambdas below can capture by value. The "missing folder" row adds
  // "/gone", a name that is not created anywhere in this test.
  const std::string emptyFolder = empty_.Path();
  // In these rows Failed goes with a login that did not succeed, and Attention with one that did
  // but left something to look at.
  const std::vector<Case> cases = {
      {"down", [](FakeTwcms& s, SiteConfig&) { s.Stop(); }, CheckVerdict::Failed, LoginState::NotTried,
       "无法访问：连接被拒绝", 0},
      {"slow", [](FakeTwcms& s, SiteConfig&) { s.SetAnswerDelay(std::chrono::milliseconds(400)); },
       CheckVerdict::Attention, LoginState::Ok, "响应慢：首字节 ", 1},
      {"refused login",
       [](FakeTwcms&, SiteConfig& c) { c.password = "wrong"; }, CheckVerdict::Failed, LoginState::Refused,
       "登录被拒绝：啊哦，帐号或密码不正确！", 1},
      {"no login form",
       [](FakeTwcms& s, SiteConfig&) { s.SetLoginPage("<html><body>网站维护中，请稍后访问</body></html>"); },
       CheckVerdict::Failed, LoginState::NoForm, "登录页没有登录表单", 0},
      {"deleted category",
       [](FakeTwcms&, SiteConfig& c) { c.chosenCategoryIds = "1,99"; }, CheckVerdict::Attention, LoginState::Ok,
       "已选分类在站点上不存在：99", 1},
      {"empty folder",
       [emptyFolder](FakeTwcms&, SiteConfig& c) { c.articleDirectory = Utf8ToGb(emptyFolder); },
       CheckVerdict::Attention, LoginState::Ok, "文章目录没有待发布的文件", 1},
      {"missing folder",
       [emptyFolder](FakeTwcms&, SiteConfig& c) { c.articleDirectory = Utf8ToGb(emptyFolder + "/gone"); },
       CheckVerdict::Attention, LoginState::Ok, "文章目录不存在", 1},
      {"no password", [](FakeTwcms&, SiteConfig& c) { c.password.clear(); }, CheckVerdict::Failed,
       LoginState::NotTried, "站点配置信息不足", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTwcms site;
    // The "deleted category" row counts on this category having id 1: of "1,99" only 99 may be
    // named as missing.
    site.AddCategory("News");
    site.Start();
    SiteConfig config = SiteFor(site);
    // Runs after the record is built, so a row can change the record or the running fake. "down"
    // stops the server once its domain is already in the config.
    c.arrange(site, config);
    const SiteCheckResult result = Check(config);
    EXPECT_EQ(result.verdict, c.verdict) << Reasons(result);
    EXPECT_EQ(result.login, c.login);
    EXPECT_NE(Reasons(result).find(c.reason), std::string::npos) << Reasons(result);
    // Zero where the check ends before a form could be sent; a refused login is posted once and
    // not tried again.
    EXPECT_EQ(LoginPosts(site), c.loginPosts);
    // Compared with the record after arrange has changed it.
    EXPECT_EQ(result.label, SiteLabel(config));
  }
}

TEST_F(SiteCheckTest, ALockedSiteIsToldFromARefusalAndGetsNoMoreThanOnePost) {
  FakeTwcmsOptions options;
  // One failure is enough to lock, so the first check below uses up the allowance and the second
  // meets the lock even with the right password.
  options.lockAfterFailures = 1;
  FakeTwcms site(options);
  site.Start();
  SiteConfig wrong = SiteFor(site);
  wrong.password = "wrong";
  EXPECT_EQ(Check(wrong).login, LoginState::Refused);
  const SiteCheckResult result = Check(SiteFor(site));  // the right password, too late
  EXPECT_EQ(result.login, LoginState::Locked);
  EXPECT_EQ(result.verdict, CheckVerdict::Failed);
  EXPECT_NE(Reasons(result).find("登录已被锁定：啊哦，密码错误次数太多"), std::string::npos) << Reasons(result);
  EXPECT_EQ(LoginPosts(site), 2);  // one per check
}

TEST_F(SiteCheckTest, ACertificateThatEndsInFiveDaysAsksForAttention) {
  test::TestCertificate certificate(5);
  ASSERT_TRUE(certificate.ok());
  testing::SetExtraTrustedCertificates(certificate.certFile());
  FakeTwcmsOptions options;
  options.certFile = certificate.certFile();
  options.keyFile = certificate.keyFile();
  FakeTwcms site(options);
  site.Start();
  SiteConfig config = SiteFor(site);
  config.useHttps = true;
  const SiteCheckResult result = Check(config);
  // Some time has passed since the certificate was made, so slightly less than five full days
  // remain. The count is still 5 because a part of a day counts as a whole one.
  EXPECT_EQ(result.certificateDaysLeft, 5);
  EXPECT_EQ(result.login, LoginState::Ok);
  EXPECT_EQ(result.verdict, CheckVerdict::Attention);
  EXPECT_NE(Reasons(result).find("HTTPS 证书剩余 5 天"), std::string::npos) << Reasons(result);

  // Not trusted: the site is not reached at all, and no password goes out.
  testing::SetExtraTrustedCertificates("");
  const SiteCheckResult untrusted = Check(config);
  EXPECT_EQ(untrusted.verdict, CheckVerdict::Failed);
  EXPECT_NE(Reasons(untrusted).find("证书"), std::string::npos) << Reasons(untrusted);
  // The single post is that of the first check; the untrusted one added none.
  EXPECT_EQ(LoginPosts(site), 1);
}

TEST_F(SiteCheckTest, SitesAreCheckedSideBySideEachOnceWithOneLoginPostEach) {
  std::vector<std::unique_ptr<FakeTwcms>> sites;
  std::vector<SiteCheckJob> jobs;
  for (int i = 0; i < 6; ++i) {
    FakeTwcmsOptions options;
    // Each fake has its own password, so a check that mixed up two records would be refused and
    // show as Failed.
    options.password = "pw" + std::to_string(i);
    sites.push_back(std::make_unique<FakeTwcms>(options));
    sites.back()->SetAnswerDelay(std::chrono::milliseconds(100));
    sites.back()->Start();
    SiteConfig config = SiteFor(*sites.back());
    if (i == 2) config.password = "wrong";
    jobs.push_back({i + 1, config});
  }
  std::mutex mutex;
  std::vector<SiteCheckResult> results;
  // Each fake waits 100 ms, close to the usual limit of 150. With several checks running at once a
  // little extra delay would turn Ok into Attention, so the limit is raised out of reach.
  limits_.slowFirstByteMs = 5000;
  CheckSites(jobs, 3, limits_, Utf8ToGb(dir_.Path()), nullptr, [&](SiteCheckResult r) {
    // The callback may come from several threads at once, so the shared vector is filled under a
    // lock.
    std::lock_guard lock(mutex);
    results.push_back(std::move(r));
  });
  // From here on results is read without the lock, which relies on CheckSites returning only after
  // its last callback.
  ASSERT_EQ(results.size(), jobs.size());
  // Results arrive in the order the checks finish, so they are sorted before being compared by
  // index.
  std::sort(results.begin(), results.end(), [](auto& a, auto& b) { return a.position < b.position; });
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Positions count from 1, so the wrong password given at i == 2 belongs to position 3.
    EXPECT_EQ(results[i].position, i + 1);
    EXPECT_EQ(results[i].verdict, i == 2 ? CheckVerdict::Failed : CheckVerdict::Ok) << Reasons(results[i]);
    EXPECT_EQ(LoginPosts(*sites[i]), 1);
  }

  // A set stop lets no site start.
  std::atomic<bool> stop{true};
  int called = 0;
  CheckSites(jobs, 3, limits_, Utf8ToGb(dir_.Path()), &stop, [&](SiteCheckResult) { ++called; });
  EXPECT_EQ(called, 0);
}

TEST(SiteCheckWords, RefusalMessagesAndLockouts) {
  struct Case {
    std::string answer, message;
    bool locked;
  };
  const std::vector<Case> cases = {
      {R"({"name":"password", "message":"啊哦，帐号或密码不正确！"})", "啊哦，帐号或密码不正确！", false},
      {R"({"name":"password","message":"\u5bc6\u7801\u9519\u8bef\u6b21\u6570\u592a\u591a"})", "密码错误次数太多", true},
      {"<html><body><h1>403</h1>\r\n<p>Forbidden   here</p></body></html>", "403 Forbidden here", false},
      {"账户已锁定", "账户已锁定", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const Text message = LoginRefusalMessage(Utf8ToGb(c.answer));
    EXPECT_EQ(GbToUtf8(message), c.message);
    // Judged from the wording alone: too many wrong passwords counts as locked just as a text that
    // says so outright, while a plain refusal or a 403 page does not.
    EXPECT_EQ(SaysLocked(message), c.locked);
  }
}

TEST(SiteCheckWords, CertificateDaysCountWholeDaysLeft) {
  const std::int64_t at = 1799236800;  // 2027-01-06 12:00:00 UTC
  EXPECT_EQ(CertificateDaysLeft("Jan 11 12:00:00 2027 GMT", at), 5);
  EXPECT_EQ(CertificateDaysLeft("Jan 11 11:59:00 2027 GMT", at), 5);  // a minute short still shows 5
  // One hour left counts as 1, so a certificate that is still valid does not show 0.
  EXPECT_EQ(CertificateDaysLeft("Jan  6 13:00:00 2027 GMT", at), 1);
  // One hour past the end gives -1, which keeps an expired certificate apart from one that ends
  // today.
  EXPECT_EQ(CertificateDaysLeft("Jan  6 11:00:00 2027 GMT", at), -1);
  // A date that cannot be read gives the same value as a site without a certificate.
  EXPECT_EQ(CertificateDaysLeft("no date", at), ProbeResult::kNoCertificate);
}

}  // namespace
}  // namespace pm
