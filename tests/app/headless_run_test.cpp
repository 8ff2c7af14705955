// The program run without a window (`pressmill --run`) against fake TWCMS
// sites: exit status, the log on standard output and in the log file, the
// same run as the one the window starts, a stop signal mid-run (never
// followed by the power-off), and sites that hang or drop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "headless/command_line.h"
#include "headless/headless.h"
#include "gui/log_window.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/run_buttons.h"
#include "gui/shutdown_window.h"
#include "config/config_store.h"
#include "config/site_config.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "platform/charset.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "run/site_shard.h"
#include "support/fake_twcms.h"
#include "support/program_fixture.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "gui/main_window/global_settings_form.h"

namespace pm {
namespace {

using test::FakeFault;
using test::FakeTwcms;
using ui::Ui;

Text W() { return Gb(ui::names::kMainWindow); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A log line without what differs between two runs of the same settings:
// the time column, the clock inside the start and end lines, the time spent.
std::string WithoutTimes(const std::string& line) {
  static const std::regex clock("(当前时间点是：).*$"), spent("(更新耗费 ).*$");
  std::string out = line.substr(line.find('\t') + 1);
  out = std::regex_replace(out, clock, "$1<time>");
  return std::regex_replace(out, spent, "$1<time>");
}

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

struct SiteSpec {
  FakeTwcms* fake;
  int articles = 2;
  const char* category = "1";  // the fake's first category
  const char* password = "admin888";
  bool ticked = true;
};

class HeadlessRunTest : public test::ProgramFixture {
 protected:
  HeadlessRunTest() : ProgramFixture("pm-headless") {}

  // Enters the sites through the window's form, as the operator would, with
  // `articles` files in a directory of each, and saves everything.
  void Prepare(const std::vector<SiteSpec>& sites, bool synchronous) {
    Start();
    for (std::size_t i = 0; i < sites.size(); ++i) {
      const SiteSpec& spec = sites[i];
      const std::string folder = "articles" + std::to_string(i + 1);
      std::filesystem::create_directories(dir_.OsFile(folder));
      for (int a = 1; a <= spec.articles; ++a) {
        dir_.Write(folder + "/" + std::to_string(a) + ".txt",
                   Gb("第" + std::to_string(a) + "篇文章的标题\r\n这是第" + std::to_string(a) +
                      "篇文章的正文，内容足够长，可以发布。"));
      }
      Ui().SetText(W(), Gb("编辑框域名"), spec.fake->Domain());
      Ui().SetText(W(), Gb("编辑框用户"), Gb("admin"));
      Ui().SetText(W(), Gb("编辑框密码"), Gb(spec.password));
      Ui().SetText(W(), Gb("编辑框文章目录"), dir_.GbFile(folder));
      Ui().SetText(W(), Gb("编辑框文件过滤"), Gb("*.txt"));
      Ui().SetText(W(), Gb("编辑框更新数量"), Gb("0"));
      Ui().SetText(W(), Gb("编辑框更新间隔1"), Gb("0"));
      Ui().SetText(W(), Gb("编辑框更新间隔2"), Gb("0"));
      ASSERT_GE(StoreFormIntoSite(false), 0);
      SiteConfig& config = SiteList::Main().Config(SiteList::Main().Count());
      config.chosenCategoryIds = spec.category;
      config.enabled = spec.ticked;
    }
    Ui().SetChecked(W(), Gb(synchronous ? "单选框同步循环" : "单选框先后独立"), true);
    Ui().SetChecked(W(), Gb("选择框完成关机"), shutDownWhenDone_);
    ASSERT_TRUE(SaveAllSettings());
    Stop();
  }
  // Takes away what an earlier Prepare wrote: the settings file and the
  // article folders.
  void RemovePrepared() const {
    dir_.Remove("Tovrik·Pressmill.ini");
    for (int i = 1; i <= 2; ++i) dir_.Remove("articles" + std::to_string(i));
  }

  // The windowed program in this process, built as the program builds it,
  // and a left click on "开始站群更新"; returns the run's log file.
  std::string RunInWindow() {
    SiteList::Main().Clear();
    EXPECT_TRUE(ConfigStore::Main().Open(MainConfigPath(dir_.Path())));
    std::string log;
    {
      RunController controller(SiteList::Main(), dir_.Path(), RunHooks{{}, {}, WindowGlobalSettings});
      MainWindow window(dir_.Path());
      window.SetExitAction([](int, bool) {});
      LogWindow logWindow([] {});
      ConnectRunButtons(window, controller);
      auto* start = window.findChild<QPushButton*>(QStringLiteral("按钮开始更新"));
      EXPECT_NE(start, nullptr);
      if (start != nullptr) start->click();  // returns when the run has ended
      log = GbToUtf8(controller.log().LogFilePath());
    }
    ConfigStore::Main().Close();
    SiteList::Main().Clear();
    return log;
  }

  // The program itself, without a display. `act` runs once, as soon as
  // `ready` says so, while the program is still running.
  Outcome RunProgram(QStringList args, const std::function<bool()>& ready = {},
                     const std::function<void(QProcess&)>& act = {}) {
    QProcess program;
    StartProgram(program, args);
    Outcome outcome;
    bool acted = !ready;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (program.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
      program.waitForReadyRead(50);
      outcome.out += program.readAllStandardOutput().toStdString();
      if (!acted && ready()) {
        acted = true;
        act(program);
      }
    }
    EXPECT_NE(program.state(), QProcess::Running) << "the program did not end";
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
    outcome.out += program.readAllStandardOutput().toStdString();
    outcome.err = program.readAllStandardError().toStdString();
    outcome.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return outcome;
  }

  // Starts the program on the program directory, as a server starts it.
  void StartProgram(QProcess& program, QStringList args) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    program.setProcessEnvironment(env);
    args << QStringLiteral("--dir") << QString::fromStdString(dir_.Path());
    program.start(QStringLiteral(PRESSMILL_EXECUTABLE), args);
    EXPECT_TRUE(program.waitForStarted(10000));
  }

  // The log files (or with ".json" the run summaries) of the program
  // directory, oldest name first.
  std::vector<std::string> LogFiles(const std::string& ending = ".txt") const {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.OsFile("日志"), ignored)) {
      if (entry.path().extension() == ending) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  static QJsonObject ReadJson(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
  }
  static std::string ReadUtf8(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return GbToUtf8(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  bool shutDownWhenDone_ = false;  // "更新完成自动关机" in the settings Prepare writes
};

// Sites on one host share the cookies of access method 1, as in a browser:
// each fake gets its own cookie name.
test::FakeTwcmsOptions Named(const char* prefix) {
  test::FakeTwcmsOptions options;
  options.cookiePrefix = prefix;
  return options;
}

TEST_F(HeadlessRunTest, ExitStatusTellsHowTheRunWent) {
  FakeTwcms good(Named("good_")), other(Named("other_"));
  good.AddCategory("新闻");
  other.AddCategory("新闻");
  good.Start();
  other.Start();
  struct Case {
    const char* what;
    std::vector<SiteSpec> sites;
    int exitCode;
    std::size_t published;  // on the first fake
  };
  const Case cases[] = {
      {"every article went out", {{&good, 2}, {&other, 1}}, kExitPublished, 2},
      {"a post failed (no such category)", {{&good, 2}, {&other, 1, "99"}}, kExitSomeFailed, 2},
      {"one ticked site could not log in", {{&good, 1}, {&other, 1, "1", "wrong"}}, kExitSomeFailed, 1},
      {"every login failed", {{&good, 1, "1", "wrong"}}, kExitNothingPrepared, 0},
      {"no article files", {{&good, 0}}, kExitNothingPrepared, 0},
      {"no ticked site", {{&good, 1, "1", "admin888", false}}, kExitNothingPrepared, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = good.Articles().size();
    RemovePrepared();
    Prepare(c.sites, /*synchronous=*/true);
    const Outcome outcome = RunProgram({QStringLiteral("--run")});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.out << outcome.err;
    EXPECT_EQ(good.Articles().size() - before, c.published);
    EXPECT_NE(outcome.out.find("站群更新结束"), std::string::npos) << outcome.out;
  }
}

// A file without text is an article of the run that did not go out.
TEST_F(HeadlessRunTest, AFileThatCannotBeReadIsNoSuccess) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.Start();
  Prepare({{&site, 2}}, /*synchronous=*/false);
  dir_.Write("articles1/empty.txt", "");
  const Outcome outcome = RunProgram({QStringLiteral("--run")});
  EXPECT_EQ(outcome.exitCode, kExitSomeFailed) << outcome.out << outcome.err;
  EXPECT_NE(outcome.out.find("文章不存在："), std::string::npos) << outcome.out;
  EXPECT_EQ(site.Articles().size(), 2u);
}

TEST_F(HeadlessRunTest, CheckPrintsALinePerTickedSiteAndTellsByItsExitStatus) {
  FakeTwcms good(Named("good_")), other(Named("other_")), unticked(Named("unticked_"));
  for (FakeTwcms* site : {&good, &other, &unticked}) {
    site->AddCategory("新闻");
    site->Start();
  }
  auto loginPosts = [](const FakeTwcms& site) {
    int n = 0;
    for (const test::FakeRequest& r : site.RequestsTo("index-login")) n += r.method == "POST" ? 1 : 0;
    return n;
  };
  struct Case {
    const char* what;
    std::vector<SiteSpec> sites;
    int exitCode;
    std::vector<std::string> states;  // per printed line
  };
  const Case cases[] = {
      {"every site fine", {{&good, 2}, {&other, 1}}, 0, {"正常", "正常"}},
      {"a refused login, an unticked site left out",
       {{&good, 1, "1", "wrong"}, {&unticked, 1, "1", "admin888", false}, {&other, 1}},
       1,
       {"失败", "正常"}},
      {"a deleted category and an empty folder", {{&good, 1, "1,99"}, {&other, 0}}, 1, {"需注意", "需注意"}},
      {"no ticked site", {{&good, 1, "1", "admin888", false}}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    good.ClearRequests();
    other.ClearRequests();
    RemovePrepared();
    Prepare(c.sites, /*synchronous=*/false);
    const std::size_t articles = good.Articles().size() + other.Articles().size();
    const Outcome outcome = RunProgram({QStringLiteral("--check")});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.out << outcome.err;
    const std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), c.states.size()) << outcome.out;
    std::size_t printed = 0;
    for (std::size_t i = 0; i < c.sites.size(); ++i) {
      if (!c.sites[i].ticked) continue;
      const std::string& line = lines[printed];
      SCOPED_TRACE(line);
      const std::string site = c.sites[i].fake->Domain() + "(admin)";
      EXPECT_EQ(line.rfind(std::to_string(i + 1) + "\t" + site + "\t" + c.states[printed] + "\t", 0), 0u);
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7);
      ++printed;
    }
    EXPECT_LE(loginPosts(good), 1);
    EXPECT_LE(loginPosts(other), 1);
    EXPECT_EQ(loginPosts(unticked), 0);
    EXPECT_EQ(good.Articles().size() + other.Articles().size(), articles);  // nothing posted
  }
}

// Two shards of one program directory at once: each publishes its own
// sites only (its log names no other), together they publish every site
// once, each keeps its own log file, and the settings are only read.
TEST_F(HeadlessRunTest, TwoShardsAtOnceShareTheSitesWithoutOverlap) {
  // Sites on fakes of their own; which shard takes one follows from its
  // port, so sites are added until each shard has some.
  std::vector<std::unique_ptr<FakeTwcms>> fakes;
  std::vector<SiteSpec> specs;
  std::set<std::string> expected[2];
  while (fakes.size() < 4 || expected[0].empty() || expected[1].empty()) {
    const std::string prefix = "s" + std::to_string(fakes.size()) + "_";
    fakes.push_back(std::make_unique<FakeTwcms>(Named(prefix.c_str())));
    fakes.back()->AddCategory("新闻");
    fakes.back()->Start();
    SiteConfig probe;
    probe.domain = fakes.back()->Domain();
    expected[InShard(probe, {1, 2}) ? 1 : 0].insert(fakes.back()->Domain() + "(admin)");
    specs.push_back({fakes.back().get(), 2});
  }
  Prepare(specs, /*synchronous=*/false);
  const std::string settings = dir_.Read("Tovrik·Pressmill.ini");

  QProcess shards[2];
  for (int k = 0; k < 2; ++k) StartProgram(shards[k], {QStringLiteral("--run"), QStringLiteral("--shard"), QStringLiteral("%1/2").arg(k)});
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(shards[k].waitForFinished(90000));
    const std::string out = shards[k].readAllStandardOutput().toStdString();
    const std::string err = shards[k].readAllStandardError().toStdString();
    EXPECT_EQ(shards[k].exitCode(), kExitPublished) << out << err;
    EXPECT_NE(err.find("shard " + std::to_string(k) + "/2: " + std::to_string(expected[k].size()) + " of " +
                       std::to_string(specs.size()) + " ticked site(s)"),
              std::string::npos)
        << err;
    std::set<std::string> logged;
    for (const std::string& line : Lines(out)) {
      const std::size_t tab = line.find('\t');
      const std::string label = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
      if (tab != std::string::npos && label != "全局" && !label.empty()) logged.insert(label);
    }
    EXPECT_EQ(logged, expected[k]) << out;
  }
  for (const auto& fake : fakes) EXPECT_EQ(fake->Articles().size(), 2u) << fake->Domain();

  // A log and a summary each, named with the shard.
  std::vector<std::string> names;
  for (const char* ending : {".txt", ".json"})
    for (const std::string& path : LogFiles(ending)) names.push_back(std::filesystem::path(path).filename().string());
  ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
  for (int k = 0; k < 2; ++k) {
    for (const char* ending : {".txt", ".json"}) {
      const std::string suffix = "-shard-" + std::to_string(k) + "-of-2" + ending;
      EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(suffix); }),
                1)
          << suffix;
    }
  }
  EXPECT_EQ(dir_.Read("Tovrik·Pressmill.ini"), settings);
  EXPECT_FALSE(std::filesystem::exists(dir_.OsFile("Tovrik·Pressmill.ini.lock")));
}

TEST_F(HeadlessRunTest, DryRunShowsEachArticleOnStandardOutputAndChangesNothing) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.Start();
  Prepare({{&site, 2}}, /*synchronous=*/false);
  const auto before = dir_.Contents();
  const Outcome outcome = RunProgram({QStringLiteral("--dry-run")});
  EXPECT_EQ(outcome.exitCode, kExitPublished) << outcome.err;
  EXPECT_TRUE(site.Requests().empty());
  EXPECT_EQ(dir_.Contents(), before);
  int previews = 0;
  for (const std::string& line : Lines(outcome.out)) {
    const std::size_t at = line.find("\t预览：文件 " + dir_.OsFile("articles1/"));
    if (at == std::string::npos) continue;
    ++previews;
    EXPECT_NE(line.find(" | 分类 1 | 正文 第"), std::string::npos) << line;
    EXPECT_NE(line.find(site.Domain() + "(admin)\t"), std::string::npos) << line;
  }
  EXPECT_EQ(previews, 2) << outcome.out;
  EXPECT_NE(outcome.out.find("总预览了 2 篇文章"), std::string::npos) << outcome.out;
}

TEST_F(HeadlessRunTest, ReaderOfStandardOutputGoingAwayDoesNotEndTheRun) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.Start();
  Prepare({{&site, 3}}, /*synchronous=*/true);
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  program.setProcessEnvironment(env);
  // Standard output is a pipe whose reader has gone, and a write to it
  // raises SIGPIPE, as from a shell (this process ignores the signal, and
  // the child would inherit that).
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  ::close(pipeEnds[0]);
  const int writeEnd = pipeEnds[1];
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setChildProcessModifier([writeEnd] {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(writeEnd, STDOUT_FILENO);
  });
  program.start(QStringLiteral(PRESSMILL_EXECUTABLE),
                {QStringLiteral("--run"), QStringLiteral("--dir"), QString::fromStdString(dir_.Path())});
  ::close(writeEnd);
  ASSERT_TRUE(program.waitForStarted(10000));
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), kExitPublished);
  EXPECT_EQ(site.Articles().size(), 3u);
  const std::vector<std::string> files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(ReadUtf8(files[0]).find("总更新了 3 篇文章"), std::string::npos);
}

TEST_F(HeadlessRunTest, ShutdownWhenDoneIsSkippedWithoutAllowPoweroff) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.Start();
  shutDownWhenDone_ = true;
  Prepare({{&site, 1}}, /*synchronous=*/true);
  // No countdown window, no power-off: the program ends with the run.
  const Outcome outcome = RunProgram({QStringLiteral("--run")});
  EXPECT_EQ(outcome.exitCode, kExitPublished) << outcome.err;
  EXPECT_NE(outcome.err.find("\"更新完成自动关机\" skipped: it needs --allow-poweroff"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(site.Articles().size(), 1u);
}

// In this process, so that the power-off is only counted: with "更新完成自动关机"
// ticked and --allow-poweroff, a stop signal ends the program without asking
// the system to power off, whether it comes mid-run or during the countdown.
// No widget exists meanwhile: the run reads the settings file, not a window.
TEST_F(HeadlessRunTest, StopSignalNeverLeadsToThePowerOff) {
  for (const bool duringCountdown : {false, true}) {
    SCOPED_TRACE(duringCountdown ? "during the countdown" : "mid-run");
    FakeTwcms site;
    site.AddCategory("新闻");
    site.SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(200)));
    site.Start();
    RemovePrepared();
    shutDownWhenDone_ = true;
    Prepare({{&site, duringCountdown ? 1 : 20}}, /*synchronous=*/true);
    ASSERT_TRUE(QApplication::allWidgets().isEmpty());

    // The signal comes while the second post is under way, or once the
    // countdown is under way.
    auto due = [&] {
      if (!duringCountdown) return site.RequestsTo("article-add-ajax-1").size() == 2;
      return HeadlessCountdownUnderWay();
    };
    bool sent = false;
    qsizetype widgets = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      widgets = std::max(widgets, QApplication::allWidgets().size());
      if (sent || !due()) return;
      sent = true;
      ::raise(SIGTERM);
    });
    watch.start();
    CommandLine line;
    line.mode = LaunchMode::Run;
    line.allowPoweroff = true;
    int powerOffs = 0;
    // A power-off that happened anyway ends the countdown, so the test ends.
    const int code = RunHeadless(line, dir_.Path(), [&] { return ++powerOffs, true; });
    EXPECT_TRUE(sent);
    EXPECT_EQ(powerOffs, 0);
    EXPECT_EQ(widgets, 0);
    // Stopped mid-run, articles were left unposted.
    EXPECT_EQ(code, duringCountdown ? kExitPublished : kExitSomeFailed);
    EXPECT_EQ(site.Articles().size(), duringCountdown ? 1u : 2u);
  }
}

TEST_F(HeadlessRunTest, UnusableSettingsFileIsExitThree) {
  {
    SCOPED_TRACE("another copy of the program holds the settings file");
    ASSERT_TRUE(ConfigStore::Main().Open(MainConfigPath(dir_.Path())));
    const Outcome outcome = RunProgram({QStringLiteral("--run")});
    ConfigStore::Main().Close();
    EXPECT_EQ(outcome.exitCode, kExitBadStart);
    EXPECT_NE(outcome.err.find("cannot use the settings file"), std::string::npos) << outcome.err;
  }
  {
    SCOPED_TRACE("the settings file cannot be read (a folder in its place)");
    std::filesystem::remove_all(dir_.OsFile("Tovrik·Pressmill.ini"));
    std::filesystem::create_directories(dir_.OsFile("Tovrik·Pressmill.ini"));
    const Outcome outcome = RunProgram({QStringLiteral("--run")});
    EXPECT_EQ(outcome.exitCode, kExitBadStart);
    EXPECT_NE(outcome.err.find("cannot use the settings file"), std::string::npos) << outcome.err;
  }
  EXPECT_TRUE(LogFiles().empty());
}

// `pressmill --run` becomes the headless executable in the same process:
// while the run waits for the site, the pid that was started maps Qt Core
// but no widget or GUI library.
TEST_F(HeadlessRunTest, ARunWithoutAWindowMapsNoWidgetOrGuiLibrary) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.SetFault("index-login", FakeFault::Slow(std::chrono::milliseconds(1000)));
  site.Start();
  RemovePrepared();
  Prepare({{&site, 1}}, /*synchronous=*/true);
  std::string maps, exe;
  const Outcome outcome = RunProgram(
      {QStringLiteral("--run")}, [&] { return !site.RequestsTo("index-login").empty(); },
      [&](QProcess& program) {
        const std::string proc = "/proc/" + std::to_string(program.processId());
        std::ifstream in(proc + "/maps");
        maps.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::error_code ignored;
        exe = std::filesystem::read_symlink(proc + "/exe", ignored).filename().string();
      });
  EXPECT_EQ(outcome.exitCode, kExitPublished) << outcome.err;
  EXPECT_EQ(exe, "pressmill-headless");
  EXPECT_NE(maps.find("libQt6Core.so"), std::string::npos) << "not the run's process";
  EXPECT_EQ(maps.find("libQt6Widgets"), std::string::npos);
  EXPECT_EQ(maps.find("libQt6Gui"), std::string::npos);
}

// A copy of a built executable in the program directory (a portable copy),
// linked where the file system allows it.
std::string PlaceInto(const test::TempProgramDir& dir, const std::string& built) {
  const std::string copy = dir.OsFile(std::filesystem::path(built).filename().string());
  std::error_code linked;
  std::filesystem::create_hard_link(built, copy, linked);
  if (linked) std::filesystem::copy_file(built, copy);
  return copy;
}

// Without the headless executable beside it the program says so and runs
// nothing, rather than building the run on the window's libraries.
TEST_F(HeadlessRunTest, AMissingHeadlessExecutableIsExitThree) {
  const std::string lone = PlaceInto(dir_, PRESSMILL_EXECUTABLE);
  QProcess program;
  program.start(QString::fromStdString(lone),
                {QStringLiteral("--run"), QStringLiteral("--dir"), QString::fromStdString(dir_.Path())});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), kExitBadStart);
  const std::string err = program.readAllStandardError().toStdString();
  EXPECT_NE(err.find(dir_.OsFile("pressmill-headless") + " is missing"), std::string::npos) << err;
  EXPECT_TRUE(LogFiles().empty());
}

// Handed over, a portable copy's run still keeps its files beside the
// executable the operator started.
TEST_F(HeadlessRunTest, APortableCopysRunKeepsItsFilesBesideIt) {
  const std::string copy = PlaceInto(dir_, PRESSMILL_EXECUTABLE);
  PlaceInto(dir_, PRESSMILL_HEADLESS_EXECUTABLE);
  QProcess program;
  program.setWorkingDirectory(QDir::tempPath());
  program.start(QString::fromStdString(copy), {QStringLiteral("--dry-run")});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), kExitNothingPrepared) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(dir_.Exists("Tovrik·Pressmill.ini"));
}

TEST_F(HeadlessRunTest, SameRunAsTheWindowsWithTheLogOnStandardOutput) {
  for (const bool synchronous : {true, false}) {
    SCOPED_TRACE(synchronous ? "synchronous loop" : "independent sites");
    FakeTwcms a(Named("a_")), b(Named("b_"));
    a.AddCategory("新闻");
    b.AddCategory("新闻");
    a.Start();
    b.Start();
    dir_.Remove("日志");
    RemovePrepared();
    // One article a site: the file drawn is the same in both runs.
    Prepare({{&a, 1}, {&b, 1}}, synchronous);

    const std::string windowedLog = RunInWindow();
    ASSERT_FALSE(windowedLog.empty());
    const std::string windowed = ReadUtf8(windowedLog);
    std::filesystem::remove(windowedLog);  // the next run may start in the same second
    const std::vector<std::string> windowedRoutes[] = {a.Routes(), b.Routes()};
    a.ClearRequests();
    b.ClearRequests();

    const Outcome headless = RunProgram({QStringLiteral("--run")});
    EXPECT_EQ(headless.exitCode, kExitPublished) << headless.err;
    // No window was built: nothing on standard error about raising one.
    EXPECT_EQ(headless.err.find("raise()"), std::string::npos) << headless.err;
    const std::vector<std::string> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string logged = ReadUtf8(files[0]);

    // Standard output is the log file, line for line, time stamps included.
    EXPECT_EQ(Lines(headless.out), Lines(logged));
    // Both runs logged the same lines, sent the same requests, published the same.
    std::vector<std::string> left, right;
    for (const std::string& line : Lines(windowed)) left.push_back(WithoutTimes(line));
    for (const std::string& line : Lines(logged)) right.push_back(WithoutTimes(line));
    if (!synchronous) {
      // Independent sites write side by side: compare each site's lines in order.
      std::stable_sort(left.begin(), left.end());
      std::stable_sort(right.begin(), right.end());
    }
    EXPECT_EQ(left, right);
    EXPECT_GT(left.size(), 8u);
    EXPECT_EQ(a.Routes(), windowedRoutes[0]);
    EXPECT_EQ(b.Routes(), windowedRoutes[1]);
    EXPECT_EQ(a.Articles().size(), 2u);
    EXPECT_EQ(b.Articles().size(), 2u);
  }
}

// A stop while the only site still logs in is a stopped run (1), not a list
// in which no site can be prepared (2).
TEST_F(HeadlessRunTest, StopSignalBeforeAnySiteIsReadyIsAStoppedRun) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.SetFault("index-login", FakeFault::Slow(std::chrono::milliseconds(1500)));
  site.Start();
  RemovePrepared();
  Prepare({{&site, 3}}, /*synchronous=*/false);
  const Outcome outcome = RunProgram(
      {QStringLiteral("--run")}, [&] { return !site.RequestsTo("index-login").empty(); },
      [&](QProcess& program) { ::kill(static_cast<pid_t>(program.processId()), SIGTERM); });
  EXPECT_EQ(outcome.exitCode, kExitSomeFailed) << outcome.err;
  EXPECT_TRUE(site.Articles().empty());
}

TEST_F(HeadlessRunTest, StopSignalMidRunLosesNothing) {
  struct Case {
    int signal;
    bool synchronous;
    const char* what;
  };
  const Case cases[] = {
      {SIGTERM, true, "SIGTERM, synchronous loop"},
      {SIGINT, false, "SIGINT, independent sites"},
      {SIGHUP, false, "SIGHUP (the terminal closed), independent sites"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int signal = c.signal;
    FakeTwcms site;
    site.AddCategory("新闻");
    // Every post takes a while, so the signal arrives while one is under way.
    site.SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(400)));
    site.Start();
    dir_.Remove("日志");
    RemovePrepared();
    Prepare({{&site, 20}}, c.synchronous);

    // The signal comes while the second post is under way.
    const Outcome outcome = RunProgram(
        {QStringLiteral("--run")}, [&] { return site.RequestsTo("article-add-ajax-1").size() == 2; },
        [&](QProcess& program) { ::kill(static_cast<pid_t>(program.processId()), signal); });
    // The run was stopped with articles left: not every article went out.
    EXPECT_EQ(outcome.exitCode, kExitSomeFailed) << outcome.err;
    // That post finished and is counted, no further one started; the summary
    // is in the log file, which ends with the total.
    const std::size_t published = site.Articles().size();
    EXPECT_EQ(published, 2u);
    EXPECT_EQ(site.RequestsTo("article-add-ajax-1").size(), 2u);
    const std::vector<std::string> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> logged = Lines(ReadUtf8(files[0]));
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("总更新了 " + std::to_string(published) + " 篇文章"), std::string::npos)
        << logged.back();
    EXPECT_NE(outcome.out.find("已停止更新，本次成功更新 " + std::to_string(published) + " 篇"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("实际更新 " + std::to_string(published) + " 篇"), std::string::npos) << outcome.out;
  }
}

TEST_F(HeadlessRunTest, AKilledRunsSummarySaysCrashedAtTheNextStart) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(200)));
  site.Start();
  dir_.Remove("日志");
  RemovePrepared();
  Prepare({{&site, 10}}, /*synchronous=*/false);
  const Outcome killed = RunProgram(
      {QStringLiteral("--run")}, [&] { return site.Articles().size() == 1; }, [](QProcess& program) { program.kill(); });
  EXPECT_EQ(killed.exitCode, -1);
  std::vector<std::string> summaries = LogFiles(".json");
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(ReadJson(summaries[0]).value("state").toString(), "running");
  EXPECT_TRUE(ReadJson(summaries[0]).value("headless").toBool());

  site.ClearFaults();
  QThread::sleep(1);  // the next run's files get the next second's name; a post under way is stored
  const std::size_t before = site.Articles().size();
  const Outcome next = RunProgram({QStringLiteral("--run")});
  EXPECT_EQ(next.exitCode, kExitPublished) << next.err;
  summaries = LogFiles(".json");
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(ReadJson(summaries[0]).value("state").toString(), "crashed");
  const QJsonObject last = ReadJson(summaries[1]);
  EXPECT_EQ(last.value("state").toString(), "finished");
  // A post the killed run sent without recording it is found on the site,
  // not sent again, and counts as published.
  int found = 0;
  for (const std::string& line : Lines(next.out)) found += line.find("站点上已有该文章，不再重复发布：") != std::string::npos;
  EXPECT_EQ(last.value("published").toInt(), static_cast<int>(site.Articles().size() - before) + found);
}

TEST_F(HeadlessRunTest, PostThatNeverGetsAnAnswerEndsAtTheRequestLimit) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.SetFault("article-add-ajax-1", FakeFault::Hang(std::chrono::minutes(10)));
  site.Start();
  Prepare({{&site, 1}}, /*synchronous=*/true);
  // The post gives up at its own time limit; the run goes on to its end and summary.
  const Outcome outcome = RunProgram({QStringLiteral("--run")});
  EXPECT_EQ(outcome.exitCode, kExitSomeFailed) << outcome.err;
  EXPECT_NE(outcome.out.find("更新失败："), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("总更新了 0 篇文章"), std::string::npos) << outcome.out;
  EXPECT_TRUE(site.Articles().empty());
}

TEST_F(HeadlessRunTest, HangingOrDroppingSiteEndsWithTheOthersPublished) {
  FakeTwcms good(Named("good_")), bad(Named("bad_"));
  good.AddCategory("新闻");
  bad.AddCategory("新闻");
  good.Start();
  bad.Start();
  struct Case {
    const char* what;
    FakeFault fault;
  };
  const Case cases[] = {
      {"posts hang, then the connection closes", FakeFault::Hang(std::chrono::milliseconds(1500))},
      {"posts are dropped at once", FakeFault::Hang(std::chrono::milliseconds(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bad.SetFault("article-add-ajax-1", c.fault);
    RemovePrepared();
    const std::size_t before = good.Articles().size();
    Prepare({{&good, 2}, {&bad, 2}}, /*synchronous=*/false);
    const Outcome outcome = RunProgram({QStringLiteral("--run")});
    EXPECT_EQ(outcome.exitCode, kExitSomeFailed) << outcome.err;
    EXPECT_EQ(good.Articles().size() - before, 2u);
    EXPECT_TRUE(bad.Articles().empty());
    EXPECT_NE(outcome.out.find("更新失败："), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("总更新了 2 篇文章"), std::string::npos) << outcome.out;
    bad.ClearFaults();
  }
}

}  // namespace
}  // namespace pm

namespace pm {
namespace {

TEST_F(HeadlessRunTest, ScheduledStartsARunAtItsTimePointAndStopsOnASignal) {
  FakeTwcms site;
  site.AddCategory("新闻");
  site.SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(400)));
  site.Start();
  Prepare({{&site, 20}}, /*synchronous=*/true);
  // An unticked time point a second ahead, a ticked one four seconds ahead.
  const QTime now = QTime::currentTime();
  auto at = [&](int seconds) { return now.addSecs(seconds).toString(QStringLiteral("HH:mm:ss")).toStdString(); };
  dir_.Write("时间点.计划任务", Gb(at(1) + "||0||假\r\n" + at(4) + "||0||真\r\n"));

  const Outcome outcome = RunProgram(
      {QStringLiteral("--scheduled")}, [&] { return site.RequestsTo("article-add-ajax-1").size() == 2; },
      [&](QProcess& program) { ::kill(static_cast<pid_t>(program.processId()), SIGTERM); });
  EXPECT_EQ(outcome.exitCode, kExitPublished) << outcome.err;
  EXPECT_EQ(site.Articles().size(), 2u);
  EXPECT_NE(outcome.out.find("总更新了 2 篇文章"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.err.find("scheduler started, runs at " + at(4) + ";"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("raise()"), std::string::npos) << outcome.err;  // no window was built
  // One run, started by the ticked point (a tick may come up to a second late).
  const std::vector<std::string> files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = std::filesystem::path(files[0]).filename().string();
  const QTime started = QTime::fromString(QString::fromStdString(name.substr(11, 8)), QStringLiteral("HH-mm-ss"));
  ASSERT_TRUE(started.isValid()) << name;
  const int late = now.secsTo(started) < -3600 ? now.secsTo(started) + 86400 : now.secsTo(started);
  EXPECT_GE(late, 3) << name;
  EXPECT_LE(late, 6) << name;
}

}  // namespace
}  // namespace pm
