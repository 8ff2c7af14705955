// A run over six sites where five misbehave as sites on the open internet do
// (an endless answer, no answer, a redirect of the login post elsewhere, a
// refused login, a "thumbnail" that is a big HTML page) and one is normal:
// the normal site's articles all go out, the process stays small, the
// refused login is posted once, the redirect's target never sees the
// password, nothing is uploaded as a thumbnail, and a stop signal at any
// moment ends the program within two seconds with the settings saved. Both
// access methods, both run modes, the program without a window.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "headless/command_line.h"
#include "headless/headless.h"
#include "config/config_store.h"
#include "config/site_config.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "net/http_engine.h"
#include "net/http_engine_testing.h"
#include "platform/charset.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "support/fake_twcms.h"
#include "support/program_fixture.h"
#include "support/raw_test_server.h"

namespace pm {
namespace {

using test::FakeFault;
using test::FakeTwcms;
using test::RawConnection;
using test::RawRequest;
using test::RawTestServer;
using ui::Ui;
using Clock = std::chrono::steady_clock;

Text W() { return Gb(ui::names::kMainWindow); }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Sends a chunked answer that never ends, to every request, until the
// client goes away.
void EndlessChunks(RawConnection& c) {
  RawRequest r;
  if (!c.ReadRequest(r)) return;
  if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
  const std::string block(64 * 1024, 'x');
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", block.size());
  while (!c.stopping() && c.Send(size + block + "\r\n")) {
  }
}

// Twenty megabytes of HTML where an article's picture should be, made as
// they are sent.
void BigPage(RawConnection& c) {
  RawRequest r;
  while (c.ReadRequest(r)) {
    constexpr std::size_t kSize = std::size_t{20} << 20;
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n"))
      return;
    const std::string block(64 * 1024, 'h');
    for (std::size_t sent = 0; sent < kSize; sent += block.size())
      if (!c.Send(block)) return;
  }
}

// The peak resident size of this process in MiB.
long PeakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// The six sites, started once for all cases.
class SixSites {
 public:
  SixSites() {
    for (FakeTwcms* fake : {&refusing_, &bigImage_, &normal_}) {
      fake->AddCategory("新闻");
      fake->Start();
    }
  }

  // What the site list gets: domain and password per site, site 1 first.
  struct Entry {
    std::string domain;
    const char* password = "admin888";
    bool thumbnail = false;
    std::string imageUrl;  // in the article body
  };
  std::vector<Entry> Entries() const {
    return {{endless_.HostPort()},
            {silent_.HostPort()},
            {redirecting_.HostPort()},
            {refusing_.Domain(), "wrong"},
            {bigImage_.Domain(), "admin888", true, bigPage_.BaseUrl() + "/big.jpg"},
            {normal_.Domain()}};
  }

  void Forget() {
    for (FakeTwcms* fake : {&refusing_, &bigImage_, &normal_}) fake->ClearRequests();
    targetRequests_ = 0;
    targetBodyBytes_ = 0;
    redirectedPosts_ = 0;
  }

  RawTestServer& endless() { return endless_; }
  RawTestServer& silent() { return silent_; }
  FakeTwcms& refusing() { return refusing_; }
  FakeTwcms& bigImage() { return bigImage_; }
  FakeTwcms& normal() { return normal_; }
  int targetRequests() const { return targetRequests_.load(); }
  int redirectedPosts() const { return redirectedPosts_.load(); }
  long targetBodyBytes() const { return targetBodyBytes_.load(); }

 private:
  // The other port a 307 sends the login post to: were the body sent
  // there, the login would even succeed.
  void Target(RawConnection& c) {
    RawRequest r;
    while (c.ReadRequest(r)) {
      ++targetRequests_;
      targetBodyBytes_ += static_cast<long>(r.body.size());
      if (!c.Send(test::HttpAnswer(200, "{\"name\":\"\", \"message\":\"登录成功！\"}"))) return;
    }
  }
  // A login page with its form; the login post goes to the other port.
  void Redirect(RawConnection& c) {
    RawRequest r;
    while (c.ReadRequest(r)) {
      const bool post = r.RequestLine().rfind("POST", 0) == 0;
      redirectedPosts_ += post;
      const std::string answer =
          post ? test::HttpAnswer(307, "", "Location: " + target_.BaseUrl() + "/admin/index.php?u=index-login\r\n")
               : test::HttpAnswer(200,
                                  "<form><input type=hidden name=FORM_HASH value=abc>"
                                  "<input name=username><input type=password name=password></form>",
                                  "Content-Type: text/html; charset=utf-8\r\n");
      if (!c.Send(answer)) return;
    }
  }

  std::atomic<int> targetRequests_{0};
  std::atomic<int> redirectedPosts_{0};
  std::atomic<long> targetBodyBytes_{0};
  RawTestServer endless_{EndlessChunks};
  RawTestServer bigPage_{BigPage};
  RawTestServer silent_{[](RawConnection& c) {
    RawRequest r;
    while (c.ReadRequest(r, 120000)) c.Hold();
  }};
  RawTestServer target_{[this](RawConnection& c) { Target(c); }};
  RawTestServer redirecting_{[this](RawConnection& c) { Redirect(c); }};
  FakeTwcms refusing_, bigImage_, normal_;
};

class UntrustedSitesTest : public test::ProgramFixture {
 protected:
  UntrustedSitesTest() : ProgramFixture("pm-untrusted") {}
  static void SetUpTestSuite() { sites_ = new SixSites(); }
  static void TearDownTestSuite() {
    delete sites_;
    sites_ = nullptr;
  }
  void TearDown() override {
    testing::ScaleTimeLimits(1);
    ProgramFixture::TearDown();
  }

  // Enters the six sites through the window's form, two articles each, and
  // saves the settings.
  // With `normalSiteDraws` the normal site draws its attribute flags (and
  // tells the site to fetch remote images, which gives its post 180 s).
  void Prepare(int accessMethodIndex, bool synchronous, bool normalSiteDraws = false) {
    std::filesystem::remove(dir_.OsFile("Tovrik·Pressmill.ini"));
    Start();
    const std::vector<SixSites::Entry> entries = sites_->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const SixSites::Entry& e = entries[i];
      const std::string folder = "articles" + std::to_string(i + 1);
      std::filesystem::remove_all(dir_.OsFile(folder));
      std::filesystem::create_directories(dir_.OsFile(folder));
      for (int a = 1; a <= 2; ++a) {
        const std::string image = e.imageUrl.empty() ? "" : "<img src=\"" + e.imageUrl + "\">";
        dir_.Write(folder + "/" + std::to_string(a) + ".txt",
                   Gb("站点" + std::to_string(i + 1) + "的第" + std::to_string(a) + "篇文章\r\n" + image +
                      "这是正文，内容足够长，可以发布。"));
      }
      Ui().SetText(W(), Gb("编辑框域名"), e.domain);
      Ui().SetText(W(), Gb("编辑框用户"), Gb("admin"));
      Ui().SetText(W(), Gb("编辑框密码"), Gb(e.password));
      Ui().SetText(W(), Gb("编辑框文章目录"), dir_.GbFile(folder));
      Ui().SetText(W(), Gb("编辑框文件过滤"), Gb("*.txt"));
      Ui().SetText(W(), Gb("编辑框更新数量"), Gb("0"));
      Ui().SetText(W(), Gb("编辑框更新间隔1"), Gb("0"));
      Ui().SetText(W(), Gb("编辑框更新间隔2"), Gb("0"));
      Ui().SetChecked(W(), Gb("选择框自动缩略图"), e.thumbnail);
      const bool draws = normalSiteDraws && i + 1 == entries.size();
      Ui().SetChecked(W(), Gb("选择框随机"), draws);
      Ui().SetChecked(W(), Gb("选择框远程图片本地化"), draws);
      ASSERT_GE(StoreFormIntoSite(false), 0);
      SiteConfig& config = SiteList::Main().Config(SiteList::Main().Count());
      config.chosenCategoryIds = "1";
      config.enabled = true;
    }
    Ui().SetCurrentIndex(W(), Gb("组合框访问方式"), accessMethodIndex);
    Ui().SetChecked(W(), Gb(synchronous ? "单选框同步循环" : "单选框先后独立"), true);
    Ui().SetText(W(), Gb("编辑框同时站点数"), Gb("6"));
    ASSERT_TRUE(SaveAllSettings());
    Stop();
    std::filesystem::remove_all(dir_.OsFile("日志"));
    // A post cut off by a stop leaves its note open with the time of the
    // loss, and a run started soon after would wait for the site to store it
    // first: every case starts without the records of the one before.
    std::filesystem::remove_all(dir_.OsFile("发布记录"));
    sites_->Forget();
  }

  int Run() {
    CommandLine line;
    line.mode = LaunchMode::Run;
    return RunHeadless(line, dir_.Path());
  }

  // Every log file of the program directory, in UTF-8.
  std::string Log() const {
    std::string all;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.OsFile("日志"), ignored)) {
      if (entry.path().extension() != ".txt" && entry.path().extension() != ".log") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      all += GbToUtf8(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return all;
  }

  static SixSites* sites_;
};

SixSites* UntrustedSitesTest::sites_ = nullptr;

struct Mode {
  const char* what;
  int accessMethodIndex;
  bool synchronous;
};
const Mode kModes[] = {{"method 1, synchronous", 0, true},
                       {"method 1, independent", 0, false},
                       {"method 2, synchronous", 1, true},
                       {"method 2, independent", 1, false}};

TEST_F(UntrustedSitesTest, FiveMisbehavingSitesNeitherCrashNorHoldTheNormalOne) {
  testing::ScaleTimeLimits(0.02);  // a 30 s limit is 600 ms here
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.what);
    Prepare(mode.accessMethodIndex, mode.synchronous);
    EXPECT_EQ(Run(), kExitSomeFailed);
    const std::string log = Log();
    EXPECT_EQ(sites_->normal().Articles().size() % 2, 0u);
    EXPECT_EQ(sites_->normal().RequestsTo("article-add-ajax-1").size(), 2u) << log;
    // A refusal is posted once: the site locks an address after a few.
    std::size_t loginPosts = 0;
    for (const test::FakeRequest& r : sites_->refusing().RequestsTo("index-login")) loginPosts += r.method == "POST";
    EXPECT_EQ(loginPosts, 1u);
    EXPECT_EQ(sites_->targetRequests(), 0);
    EXPECT_EQ(sites_->targetBodyBytes(), 0);
    // The site would only send it elsewhere again.
    EXPECT_EQ(sites_->redirectedPosts(), 1);
    // The big page is no thumbnail; the articles go out without one.
    EXPECT_TRUE(sites_->bigImage().RequestsTo("attach-upload_image").empty());
    EXPECT_EQ(sites_->bigImage().RequestsTo("article-add-ajax-1").size(), 2u);
    for (const char* said : {"过大", "已拒绝", "网站拒绝了登录：啊哦，帐号或密码不正确！", "缩略图未上传", "超时"})
      EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
  }
  RecordProperty("peak_resident_mib", static_cast<int>(PeakResidentMiB()));
  if (!kSanitized) {
    EXPECT_LT(PeakResidentMiB(), 300);
  }
}

// The stop signal lands while the window's own thread waits in a request
// (the synchronous mode prepares its sites there) or while a post hangs on
// another thread. A hung request would hold the run for its whole time limit:
// 30 s for the login; for the post (the site told to fetch remote images,
// 180 s) a fiftieth of that, 3.6 s, so the sites before it fail sooner.
TEST_F(UntrustedSitesTest, AStopSignalAtAnyMomentEndsTheRunWithinTwoSecondsAndSavesTheSettings) {
  enum class At { Stream, Silence, Post };
  struct Moment {
    const char* what;
    At at;
    bool synchronous;
    double timeScale;
  };
  const Moment moments[] = {
      {"while site 1 streams its endless login page", At::Stream, true, 1},
      {"while site 2 holds the login unanswered", At::Silence, true, 1},
      {"while the normal site's post hangs (synchronous)", At::Post, true, 0.02},
      {"while the normal site's post hangs (independent)", At::Post, false, 0.02},
  };
  for (int method : {0, 1}) {
    for (const Moment& m : moments) {
      SCOPED_TRACE(std::string(method == 0 ? "method 1, " : "method 2, ") + m.what);
      testing::ScaleTimeLimits(m.timeScale);
      Prepare(method, m.synchronous, /*normalSiteDraws=*/true);
      sites_->normal().SetFault("article-add-ajax-1", FakeFault::Hang(std::chrono::seconds(60)));
      const int streams = sites_->endless().ConnectionCount(), silences = sites_->silent().ConnectionCount();
      auto due = [&] {
        switch (m.at) {
          case At::Stream: return sites_->endless().ConnectionCount() > streams;
          case At::Silence: return sites_->silent().ConnectionCount() > silences;
          case At::Post: return !sites_->normal().RequestsTo("article-add-ajax-1").empty();
        }
        return false;
      };
      // From a thread of its own: the window's thread may be waiting in a
      // request without taking events (access method 2).
      std::atomic<bool> running{true};
      Clock::time_point sentAt{};
      std::thread watch([&] {
        while (running.load() && !due()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!running.load()) return;
        // A moment later: the request is surely under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sentAt = Clock::now();
        ::kill(::getpid(), SIGTERM);
      });
      Run();
      const Clock::time_point ended = Clock::now();
      running.store(false);
      watch.join();
      sites_->normal().ReleaseHangs();
      sites_->normal().ClearFaults();
      ASSERT_NE(sentAt, Clock::time_point{});
      EXPECT_LT(ended - sentAt, std::chrono::seconds(kSanitized ? 6 : 2));

      // The settings on the disk: every site, and the attribute flags the
      // normal site drew for the post that was under way.
      const std::vector<test::FakeRequest> posts = sites_->normal().RequestsTo("article-add-ajax-1");
      Start();
      ASSERT_EQ(SiteList::Main().Count(), 6);
      if (m.at == At::Post && !posts.empty()) {
        const SiteConfig& normal = SiteList::Main().Config(6);
        const std::vector<std::string> sent = posts.back().Fields("flag[]");
        auto on = [&](const char* flag) { return std::find(sent.begin(), sent.end(), flag) != sent.end(); };
        EXPECT_EQ(normal.recommend, on("1"));
        EXPECT_EQ(normal.hot, on("2"));
        EXPECT_EQ(normal.headline, on("3"));
        EXPECT_EQ(normal.featured, on("4"));
      }
      Stop();
    }
  }
}

}  // namespace
}  // namespace pm
