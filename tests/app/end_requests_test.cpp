// Ending the windowed program from outside: a stop signal (kill, Ctrl+C, a
// closed terminal) or the session manager's request to save. Nothing the
// operator entered since the last save may be lost, and nobody is asked.
#include "app/end_requests.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/log_window.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/run_buttons.h"
#include "config/config_store.h"
#include "config/site_config.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "platform/charset.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/fake_twcms.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_event_pump.h"
#include "gui/main_window/global_settings_form.h"

namespace pm {
namespace {

using ui::Ui;

Text W() { return Gb(ui::names::kMainWindow); }

struct Exit {
  int code;
  bool runUnderWay;
};

// The windowed program in this process, built as main() builds it, on a
// program directory of its own.
class EndRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    SiteList::Main().Clear();
    ASSERT_TRUE(ConfigStore::Main().Open(MainConfigPath(dir_.Path())));
    run_ = std::make_unique<RunController>(SiteList::Main(), dir_.Path(),
                                           RunHooks{[] { SaveAllSettings(); }, [this] { ++shutdownWindows_; }, WindowGlobalSettings});
    window_ = std::make_unique<MainWindow>(dir_.Path());
    window_->SetExitAction([this](int code, bool runUnderWay) { exits_.push_back({code, runUnderWay}); });
    logWindow_ = std::make_unique<LogWindow>([] {});
    ConnectRunButtons(*window_, *run_);
    ends_ = std::make_unique<EndRequests>(*window_, *run_);
    ASSERT_TRUE(ends_->Ok());
  }
  void TearDown() override {
    ends_.reset();
    logWindow_.reset();
    window_.reset();
    run_.reset();
    ConfigStore::Main().Close();
    SiteList::Main().Clear();
  }

  // A site typed into the form and added, as the operator does; not saved.
  void AddSite(const test::FakeTwcms& fake, int articles) {
    std::filesystem::create_directories(dir_.OsFile("articles"));
    for (int a = 1; a <= articles; ++a)
      dir_.Write("articles/" + std::to_string(a) + ".txt",
                 Gb("第" + std::to_string(a) + "篇的标题\r\n第" + std::to_string(a) + "篇文章的正文，足够发布。"));
    Ui().SetText(W(), Gb("编辑框域名"), fake.Domain());
    Ui().SetText(W(), Gb("编辑框用户"), Gb("admin"));
    Ui().SetText(W(), Gb("编辑框密码"), Gb("admin888"));
    Ui().SetText(W(), Gb("编辑框文章目录"), dir_.GbFile("articles"));
    Ui().SetText(W(), Gb("编辑框文件过滤"), Gb("*.txt"));
    Ui().SetText(W(), Gb("编辑框更新数量"), Gb("0"));
    ASSERT_GE(StoreFormIntoSite(false), 0);
    SiteList::Main().Config(SiteList::Main().Count()).chosenCategoryIds = "1";
  }

  std::string Stored() const { return dir_.Read("Tovrik·Pressmill.ini"); }

  // Lets the window's thread turn until the program has asked to end.
  void UntilExit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (exits_.empty() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  test::TempProgramDir dir_{"pm-end"};
  test::ScopedScriptedInteractions scripted_;
  std::unique_ptr<RunController> run_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<LogWindow> logWindow_;
  std::unique_ptr<EndRequests> ends_;
  std::vector<Exit> exits_;
  int shutdownWindows_ = 0;
};

TEST_F(EndRequestsTest, EachStopSignalSavesWhatWasEnteredAndEndsWithoutAsking) {
  test::FakeTwcms site;
  site.AddCategory("新闻");
  site.Start();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    if (signal != SIGTERM) {  // a fresh program on a fresh directory
      TearDown();
      dir_.Remove("Tovrik·Pressmill.ini");
      exits_.clear();
      SetUp();
    }
    AddSite(site, 1);
    const std::string before = Stored();
    ::raise(signal);
    UntilExit();
    ASSERT_EQ(exits_.size(), 1u);
    EXPECT_EQ(exits_[0].code, 0);
    EXPECT_FALSE(exits_[0].runUnderWay);
    EXPECT_NE(Stored(), before);
    EXPECT_NE(Stored().find(site.Domain()), std::string::npos);
    EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);
  }
}

TEST_F(EndRequestsTest, SignalDuringARunStopsItLetsItEndThenSavesAndEnds) {
  for (const char* mode : {"单选框先后独立", "单选框同步循环"}) {
    SCOPED_TRACE(mode);
    if (std::string(mode) != "单选框先后独立") {  // a fresh program on a fresh directory
      TearDown();
      dir_.Remove("Tovrik·Pressmill.ini");
      exits_.clear();
      SetUp();
    }
    test::FakeTwcms site;
    site.AddCategory("新闻");
    site.SetAnswerDelay(std::chrono::milliseconds(30));
    site.Start();
    AddSite(site, 6);
    Ui().SetChecked(W(), Gb(mode), true);
    Ui().SetChecked(W(), Gb("选择框完成关机"), true);  // the completion action is skipped too
    bool raised = false;
    test::TestEventPump pump([&] {
      QCoreApplication::processEvents();
      if (!raised && site.Articles().size() >= 1) {
        raised = true;
        ::raise(SIGTERM);
      }
    });
    auto* start = window_->findChild<QPushButton*>(QStringLiteral("按钮开始更新"));
    ASSERT_NE(start, nullptr);
    start->click();  // returns when the run has ended
    EXPECT_TRUE(raised);
    EXPECT_TRUE(exits_.empty()) << "the program waits for the run's own end";
    UntilExit();

    ASSERT_EQ(exits_.size(), 1u);
    EXPECT_EQ(exits_[0].code, 0);
    EXPECT_FALSE(exits_[0].runUnderWay);
    EXPECT_LT(site.Articles().size(), 6u);
    EXPECT_NE(Stored().find(site.Domain()), std::string::npos);
    EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);
    EXPECT_EQ(shutdownWindows_, 0);
    std::ifstream logFile(GbToUtf8(run_->log().LogFilePath()), std::ios::binary);
    std::stringstream bytes;
    bytes << logFile.rdbuf();
    const std::string log = GbToUtf8(bytes.str());
    EXPECT_NE(log.find("站群更新结束"), std::string::npos) << log;
    EXPECT_NE(log.find("总更新了 " + std::to_string(site.Articles().size()) + " 篇文章"), std::string::npos) << log;
  }
}

TEST_F(EndRequestsTest, SecondSignalOrAnOpenDialogEndsRightAfterSaving) {
  // Something that would carry on after the closing path returned sits on
  // the stack: the process has to end there (runUnderWay), settings saved.
  test::FakeTwcms site;
  site.AddCategory("新闻");
  site.SetAnswerDelay(std::chrono::milliseconds(30));
  site.Start();
  AddSite(site, 6);
  int raised = 0;
  std::size_t exitsDuringRun = 0;
  test::TestEventPump pump([&] {
    QCoreApplication::processEvents();
    // The first asks the run to stop; the second, once the run is stopping, does not wait.
    const bool stopping = GbToUtf8(Ui().GetText(W(), Gb("按钮开始更新"))) == "正在停止中..";
    if ((raised == 0 && !site.Articles().empty()) || (raised == 1 && stopping)) {
      ++raised;
      ::raise(SIGTERM);
    }
    if (run_->RunUnderWay()) exitsDuringRun = exits_.size();
  });
  window_->findChild<QPushButton*>(QStringLiteral("按钮开始更新"))->click();
  UntilExit();
  ASSERT_EQ(exits_.size(), 1u);
  EXPECT_EQ(exitsDuringRun, 1u);
  EXPECT_TRUE(exits_[0].runUnderWay);
  EXPECT_NE(Stored().find(site.Domain()), std::string::npos);

  exits_.clear();
  QDialog dialog(window_.get());
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ::raise(SIGTERM);
  UntilExit();
  ASSERT_EQ(exits_.size(), 1u);
  EXPECT_TRUE(exits_[0].runUnderWay);
}

TEST_F(EndRequestsTest, SessionRequestToSaveSavesAndKeepsTheProgramRunning) {
  test::FakeTwcms site;
  site.Start();
  AddSite(site, 1);
  EXPECT_NE(Stored().find(site.Domain()), std::string::npos);  // an added site is written at once
  // The global settings wait for a save.
  Ui().SetText(W(), Gb("编辑框同时站点数"), Gb("7"));
  EXPECT_EQ(Stored().find(Gb("同时站点数=7")), std::string::npos);
  ends_->OnSaveRequest();
  EXPECT_NE(Stored().find(Gb("同时站点数=7")), std::string::npos);
  EXPECT_TRUE(exits_.empty());
}

// The program itself on a prepared program directory: a SIGTERM ends it
// through its closing path, which saves and prunes the surplus site section.
TEST(EndRequestsProgramTest, TerminatedProgramSavesItsSettingsAndExitsNormally) {
  test::TempProgramDir dir("pm-end-program");
  ASSERT_TRUE(dir.Ok());
  dir.Write("Tovrik·Pressmill.ini", Gb("[站点序号_1]\r\n域名=stale.example"));

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(PRESSMILL_EXECUTABLE), {QStringLiteral("--dir"), QString::fromStdString(dir.Path())});
  ASSERT_TRUE(program.waitForStarted(10000));

  // Signalled only once the program catches SIGTERM (its mask of caught signals says so).
  auto catchesTerm = [&] {
    std::ifstream status("/proc/" + std::to_string(program.processId()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!catchesTerm() && program.state() == QProcess::Running && std::chrono::steady_clock::now() < deadline)
    program.waitForFinished(20);
  ASSERT_TRUE(catchesTerm()) << program.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);

  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const std::string stored = GbToUtf8(dir.Read("Tovrik·Pressmill.ini"));
  EXPECT_EQ(stored.find("站点序号_1"), std::string::npos) << stored;
  EXPECT_NE(stored.find("[基本配置]"), std::string::npos) << stored;
}

}  // namespace
}  // namespace pm
