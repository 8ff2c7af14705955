// The scheduler window with a test clock and a fake run starter: the time
// points, the task's states, which ticks start a run, closing, the auto-start.
#include "gui/scheduler/scheduler_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "gui/scheduler/scheduler_controls.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/run_buttons.h"
#include "config/config_store.h"
#include "platform/charset.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_clock.h"

namespace pm {
namespace {

using ui::Ui;

// Counts starts; a run "goes" while `going` is set. `during` runs inside the
// start, as a run that returns only at its end would.
class FakeRuns final : public RunStarter {
 public:
  bool RunGoing() const override { return going; }
  void StartScheduledRun() override {
    ++starts;
    if (during) during();
  }
  bool going = false;
  int starts = 0;
  std::function<void()> during;
};

Text W() { return Gb(ui::names::kSchedulerWindow); }
Text Caption(const char* control) { return Ui().GetText(W(), Gb(control)); }
int Period() { return Ui().GetTimerPeriod(W(), Gb("时钟计划任务")); }

class SchedulerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    ASSERT_TRUE(store_.Open(MainConfigPath(dir_.Path())));
  }
  void TearDown() override {
    window_.reset();
    store_.Close();
  }

  SchedulerWindow& Open() {
    window_ = std::make_unique<SchedulerWindow>(nullptr, dir_.Path(), store_, runs_);
    return *window_;
  }
  virtual SchedulerTask& Task() { return window_->Task(); }
  // The file as the window would load it, from UTF-8 text.
  void WritePoints(const char* utf8) { dir_.Write("时间点.计划任务", Gb(utf8)); }
  std::string Points() const { return GbToUtf8(dir_.Read("时间点.计划任务")); }
  // One tick `ms` after the clock's current time.
  void TickAfter(int ms) {
    clock_.Advance(ms);
    Task().Tick();
  }
  void StartTask() {
    Task().StartOrStop();
    ASSERT_EQ(Caption("按钮开始任务"), Gb("停止任务"));
  }

  test::ScopedScriptedInteractions scripted_;
  test::TestClock clock_{2026, 3, 2, 8, 29, 58};
  test::TempProgramDir dir_{"pm-scheduler"};
  ConfigStore store_;
  FakeRuns runs_;
  std::unique_ptr<SchedulerWindow> window_;
};

TEST_F(SchedulerWindowTest, FormHasTitleControlsAndDefaults) {
  Open();
  EXPECT_EQ(Ui().GetText(W(), Text()), Gb("计划任务 - 在指定时间点自动“开始站群更新”"));
  struct Case {
    const char* name;
    ui::ControlKind kind;
    const char* caption;
  };
  const Case cases[] = {
      {"按钮使用前必看", ui::ControlKind::Button, "使用前必看"},
      {"列表框计划列表", ui::ControlKind::CheckList, nullptr},
      {"按钮读当前时间", ui::ControlKind::Button, "读当前时间↓"},
      {"编辑框时间", ui::ControlKind::EditBox, "12:12:12"},
      {"按钮添加", ui::ControlKind::Button, "添加时间点"},
      {"按钮修改", ui::ControlKind::Button, "修改"},
      {"按钮删除", ui::ControlKind::Button, "删除时间点"},
      {"按钮清空", ui::ControlKind::Button, "清空时间点"},
      {"按钮开始任务", ui::ControlKind::Button, "开始任务"},
      {"时钟计划任务", ui::ControlKind::Timer, nullptr},
      {"选择框开始任务", ui::ControlKind::CheckBox, "启动软件时开始任务"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ui().Kind(W(), Gb(c.name)), c.kind);
    if (c.caption != nullptr) {
      EXPECT_EQ(Caption(c.name), Gb(c.caption));
    }
  }
  EXPECT_FALSE(Ui().GetChecked(W(), Gb("选择框开始任务")));
  EXPECT_EQ(Period(), 0);
  EXPECT_EQ(Ui().RowCount(W(), Gb("列表框计划列表")), 0);  // no file yet
}

TEST_F(SchedulerWindowTest, EveryCatalogueNameIsAControlOfTheForm) {
  Open();
  for (const gui::scheduler::Control c : gui::scheduler::kAll)
    EXPECT_NE(Ui().Kind(W(), c.Gb()), ui::ControlKind::None) << c.utf8;
}

TEST_F(SchedulerWindowTest, LoadsTheFileAndWritesItOnStartAndClose) {
  WritePoints("08:00:00\r\n9:15||4||假\r\n\r\n早班||x||真||备注\r\n");
  Open();
  const TimePointList loaded = Task().Points();
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0], (TimePoint{"08:00:00", 0, true}));  // no separators: ticked
  EXPECT_EQ(loaded[1], (TimePoint{"9:15", 4, false}));
  EXPECT_EQ(loaded[2], (TimePoint{Gb("早班"), 0, true}));
  EXPECT_TRUE(Ui().RowChecked(W(), Gb("列表框计划列表"), 0));
  EXPECT_FALSE(Ui().RowChecked(W(), Gb("列表框计划列表"), 1));

  // Editing alone does not write; starting does, value kept, new rows 0.
  Ui().SetText(W(), Gb("编辑框时间"), Gb("23:30"));
  Task().Add();
  EXPECT_EQ(Points(), "08:00:00\r\n9:15||4||假\r\n\r\n早班||x||真||备注\r\n");
  StartTask();
  EXPECT_EQ(Points(), "08:00:00||0||真\r\n9:15||4||假\r\n早班||0||真\r\n23:30||0||真\r\n");

  // Closing writes too (here while running: the window only hides).
  Ui().SetRowChecked(W(), Gb("列表框计划列表"), 0, false);
  window_->show();
  EXPECT_FALSE(window_->close());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Points(), "08:00:00||0||假\r\n9:15||4||假\r\n早班||0||真\r\n23:30||0||真\r\n");

  // An edit made later is kept when the program ends with the window still there.
  Ui().SetSelectedRow(W(), Gb("列表框计划列表"), 3);
  Task().Delete();
  window_.reset();
  EXPECT_EQ(Points(), "08:00:00||0||假\r\n9:15||4||假\r\n早班||0||真\r\n");
}

TEST_F(SchedulerWindowTest, ListEditing) {
  Open();
  const Text list = Gb("列表框计划列表"), box = Gb("编辑框时间");
  for (const char* t : {"8:00", "9:00", "10:00"}) {
    Ui().SetText(W(), box, t);
    Task().Add();
  }
  ASSERT_EQ(Ui().RowCount(W(), list), 3);
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(Ui().RowChecked(W(), list, row));

  Ui().SetSelectedRow(W(), list, 1);  // selecting copies the text
  EXPECT_EQ(Ui().GetText(W(), box), "9:00");
  Ui().SetText(W(), box, "9:45");
  Task().Modify();
  EXPECT_EQ(Ui().RowText(W(), list, 1), "9:45");

  Task().Delete();  // the same position is selected again
  EXPECT_EQ(Ui().RowCount(W(), list), 2);
  EXPECT_EQ(Ui().SelectedRow(W(), list), 1);
  EXPECT_EQ(Ui().GetText(W(), box), "10:00");
  Task().Delete();  // the last one goes: the new last is selected
  EXPECT_EQ(Ui().SelectedRow(W(), list), 0);
  EXPECT_EQ(Ui().GetText(W(), box), "8:00");

  Task().ReadCurrentTime();
  EXPECT_EQ(Ui().GetText(W(), box), "08:29:58");

  scripted_->QueueAnswer(ui::Answer::Cancel);
  Task().Clear();
  EXPECT_EQ(scripted_->LastMessage(), Gb("确定要全部删除时间点吗？"));
  EXPECT_EQ(scripted_->CallsOf("MessageBox").back().buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(Ui().RowCount(W(), list), 1);
  scripted_->QueueAnswer(ui::Answer::Ok);
  Task().Clear();
  EXPECT_EQ(Ui().RowCount(W(), list), 0);
  Task().Delete();  // nothing selected: nothing happens
  Task().Modify();
  EXPECT_EQ(Ui().RowCount(W(), list), 0);
}

TEST_F(SchedulerWindowTest, APointFiresOnceAtItsSecond) {
  WritePoints("8:30||0||真\r\n");
  Open();
  StartTask();
  EXPECT_EQ(Period(), 1000);
  TickAfter(1000);  // 08:29:59
  EXPECT_EQ(Caption("编辑框时间"), "08:29:59");
  EXPECT_EQ(runs_.starts, 0);
  TickAfter(1000);  // 08:30:00
  EXPECT_EQ(runs_.starts, 1);
  EXPECT_EQ(Caption("按钮使用前必看"), Gb("时间点已到，开始更新：8:30"));
  EXPECT_EQ(scripted_->CountOf("Beep"), 1);
  TickAfter(400);   // a second tick in the same second
  TickAfter(1000);  // 08:30:01
  EXPECT_EQ(runs_.starts, 1);
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止任务"));
}

TEST_F(SchedulerWindowTest, WhichTicksStartARun) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<int> ticks;  // milliseconds between ticks, from 08:29:58
    int starts;
    const char* helpCaption;
  };
  const Case cases[] = {
      {"late tick jumps over the second", "08:30:00||0||真\r\n", {1000, 2500}, 1, "时间点已到，开始更新：08:30:00"},
      {"two points name the same time: one run",
       "8:30||0||真\r\n08:30:00||0||真\r\n",
       {1000, 1000, 1000},
       1,
       "时间点已到，开始更新：8:30"},
      {"several due in one late tick: one run",
       "8:29:59||0||真\r\n8:30||0||真\r\n",
       {3000},
       1,
       "时间点已到，开始更新：8:29:59"},
      {"unticked point ignored", "8:30||0||假\r\n", {1000, 1000, 1000}, 0, "使用前必看"},
      {"unreadable point never fires",
       "8:3O||0||真\r\nabc||0||真\r\n25:00||0||真\r\n8:30:00||0||真\r\n",
       {5000},
       1,
       "时间点已到，开始更新：8:30:00"},
      {"only unreadable points", "abc||0||真\r\n8.30||0||真\r\n", {1000, 1000, 1000}, 0, "使用前必看"},
      {"point at the start second is behind", "8:29:58||0||真\r\n", {1000, 1000}, 0, "使用前必看"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.SetLocal(2026, 3, 2, 8, 29, 58);
    runs_.starts = 0;
    WritePoints(c.file);
    Open();
    StartTask();
    for (int ms : c.ticks) TickAfter(ms);
    EXPECT_EQ(runs_.starts, c.starts);
    EXPECT_EQ(Caption("按钮使用前必看"), Gb(c.helpCaption));
    EXPECT_EQ(Caption("按钮开始任务"), Gb("停止任务"));  // nothing stops the task
    EXPECT_EQ(Period(), 1000);
  }
}

TEST_F(SchedulerWindowTest, MidnightSpanFiresThePointAfterIt) {
  clock_.SetLocal(2026, 3, 2, 23, 59, 59);
  WritePoints("0:00:00||0||真\r\n");
  Open();
  StartTask();
  TickAfter(1800);  // 00:00:00.8 of the next day, late
  EXPECT_EQ(Caption("编辑框时间"), "00:00:00");
  EXPECT_EQ(runs_.starts, 1);
}

TEST_F(SchedulerWindowTest, APointDuringARunIsPassedOverAndNotMadeUp) {
  WritePoints("8:30||0||真\r\n8:31||0||真\r\n");
  Open();
  StartTask();
  runs_.going = true;
  TickAfter(1000);
  TickAfter(1000);  // 08:30:00 during a run
  EXPECT_EQ(runs_.starts, 0);
  runs_.going = false;
  for (int i = 0; i < 5; ++i) TickAfter(1000);
  EXPECT_EQ(runs_.starts, 0);
  EXPECT_EQ(Caption("按钮使用前必看"), Gb("使用前必看"));

  // A run that keeps ticks away until it ends: 8:31 passes inside it.
  Task().StartOrStop();
  Task().Tick();
  clock_.SetLocal(2026, 3, 3, 8, 29, 59);
  StartTask();
  runs_.during = [this] { clock_.Advance(5 * 60 * 1000); };
  TickAfter(1000);  // 08:30:00 the next day
  EXPECT_EQ(runs_.starts, 1);
  TickAfter(1000);
  EXPECT_EQ(runs_.starts, 1);
}

TEST_F(SchedulerWindowTest, StopShowsStoppingUntilTheNextTick) {
  WritePoints("8:30||0||真\r\n");
  Open();
  StartTask();
  TickAfter(1000);
  TickAfter(1000);
  ASSERT_EQ(runs_.starts, 1);
  Task().StartOrStop();
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止中.."));
  EXPECT_EQ(Period(), 1000);
  Task().StartOrStop();  // another click while stopping changes nothing
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止中.."));
  TickAfter(1000);
  EXPECT_EQ(Caption("按钮开始任务"), Gb("开始任务"));
  EXPECT_EQ(Caption("按钮使用前必看"), Gb("使用前必看"));
  EXPECT_EQ(Period(), 0);
  // Started again, the span begins anew.
  clock_.SetLocal(2026, 3, 2, 8, 29, 59);
  StartTask();
  TickAfter(1000);
  EXPECT_EQ(runs_.starts, 2);
}

TEST_F(SchedulerWindowTest, HelpAndAutoStartBox) {
  Open();
  Task().ShowHelp();
  ASSERT_EQ(scripted_->CountOf("MessageBox"), 1);
  const Text help = scripted_->LastMessage();
  EXPECT_EQ(help.rfind(Gb("计划任务提供了可以24小时挂机自动执行定时发布的功能。\r\n\r\n计划任务："), 0), 0u);
  EXPECT_NE(help.find(Gb("只需点击“停止任务”按钮即可。")), Text::npos);
  EXPECT_EQ(scripted_->CallsOf("MessageBox")[0].args[1], Text());  // default title

  const Text box = Gb("选择框开始任务");
  Ui().SetChecked(W(), box, true);
  Task().AutoStartClicked();
  EXPECT_EQ(store_.ReadRaw(Gb("基本配置"), Gb("自动开启计划任务"), "?"), Gb("真"));
  window_.reset();
  Open();
  EXPECT_TRUE(Ui().GetChecked(W(), box));  // read back at creation
  Ui().SetChecked(W(), box, false);
  Task().AutoStartClicked();
  EXPECT_EQ(store_.ReadRaw(Gb("基本配置"), Gb("自动开启计划任务"), "?"), Gb("假"));
}

// The opener with the main window: the tool strip, hiding while running, start-up.
class SchedulerOpenerTest : public SchedulerWindowTest {
 protected:
  void SetUp() override {
    SchedulerWindowTest::SetUp();
    main_ = std::make_unique<MainWindow>();
    main_->SetExitAction([](int, bool) {});
    auto runs = std::make_unique<FakeRuns>();
    fake_ = runs.get();
    main_->SetScheduler(std::make_unique<SchedulerOpener>(main_.get(), dir_.Path(), store_, std::move(runs)));
  }
  void TearDown() override {
    main_.reset();
    SchedulerWindowTest::TearDown();
  }
  SchedulerWindow* Window() const { return main_->Scheduler()->Window(); }
  SchedulerTask& Task() override { return Window()->Task(); }
  void ClickLink() {
    Ui().FindWindow(Gb(ui::names::kMainWindow))->findChild<QAbstractButton*>(QStringLiteral("超级链接框计划"))->click();
  }

  std::unique_ptr<MainWindow> main_;
  FakeRuns* fake_ = nullptr;
};

TEST_F(SchedulerOpenerTest, ClosingWhileRunningHidesAndReopeningShowsTheTaskStillRunning) {
  EXPECT_EQ(Window(), nullptr);
  ClickLink();
  SchedulerWindow* first = Window();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->isWindow());
  EXPECT_EQ(first->parentWidget(), main_.get());  // owned by the main window

  first->Task().StartOrStop();
  EXPECT_FALSE(Ui().CloseWindow(W()));
  EXPECT_FALSE(first->isVisible());
  ClickLink();
  EXPECT_EQ(Window(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止任务"));

  // Stopped, closing really closes; the next opening loads the window anew.
  first->Task().StartOrStop();
  first->Task().Tick();
  EXPECT_TRUE(Ui().CloseWindow(W()));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Window(), nullptr);
  ClickLink();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Caption("按钮开始任务"), Gb("开始任务"));
}

TEST_F(SchedulerOpenerTest, ClosingTheMainWindowWithTheTaskRunningAsksFirst) {
  ClickLink();
  Window()->Task().StartOrStop();
  // No tray offscreen: quit and stop, or stay.
  scripted_->QueueAnswer(ui::Answer::No);
  EXPECT_FALSE(main_->CloseMainWindow());
  const std::string asked = GbToUtf8(scripted_->LastMessage());
  EXPECT_NE(asked.find("计划任务正在运行"), std::string::npos) << asked;
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止任务"));  // the schedule goes on
  scripted_->QueueAnswer(ui::Answer::Yes);
  EXPECT_TRUE(main_->CloseMainWindow());
}

TEST_F(SchedulerOpenerTest, StartUpWithTheKeyOnStartsTheTaskAndItsRunWithoutAClick) {
  store_.SetSection(Gb("基本配置"));
  ASSERT_TRUE(store_.WriteBool(Gb("自动开启计划任务"), true));
  WritePoints("8:30:00||0||真\r\n");

  main_->show();
  QApplication::processEvents();  // the first activation
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止任务"));
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("选择框开始任务")));
  TickAfter(1000);
  TickAfter(1000);
  EXPECT_EQ(fake_->starts, 1);

  // Shown again later: the first activation does not repeat.
  main_->hide();
  main_->show();
  QApplication::processEvents();
  EXPECT_EQ(Caption("按钮开始任务"), Gb("停止任务"));
}

TEST_F(SchedulerOpenerTest, StartUpWithTheKeyOffOrAbsentOpensNothing) {
  main_->show();
  QApplication::processEvents();
  EXPECT_EQ(Window(), nullptr);
  store_.SetSection(Gb("基本配置"));
  store_.WriteBool(Gb("自动开启计划任务"), false);
  main_->OnMainWindowFirstShown();
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(SchedulerWindowTest, AnUnreadableTimeIsRefusedAndEnterAddsAReadableOne) {
  SchedulerWindow& window = Open();
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("编辑框时间"));
  auto* add = window.findChild<QPushButton*>(QStringLiteral("按钮添加"));
  box->setText(QStringLiteral("8.30"));  // would never fire
  add->click();
  EXPECT_EQ(Ui().RowCount(W(), Gb("列表框计划列表")), 0);
  EXPECT_NE(GbToUtf8(scripted_->LastMessage()).find("“8.30”不是可用的时间"), std::string::npos);

  box->setText(QStringLiteral("8:30"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_EQ(Ui().RowCount(W(), Gb("列表框计划列表")), 1);
  EXPECT_EQ(GbToUtf8(Ui().RowText(W(), Gb("列表框计划列表"), 0)), "8:30");

  // A modification to an unreadable time is refused as well.
  Ui().SetSelectedRow(W(), Gb("列表框计划列表"), 0);
  box->setText(QStringLiteral("25:00"));
  window.findChild<QPushButton*>(QStringLiteral("按钮修改"))->click();
  EXPECT_EQ(GbToUtf8(Ui().RowText(W(), Gb("列表框计划列表"), 0)), "8:30");
}

TEST_F(SchedulerWindowTest, TheNextStartIsInSight) {
  WritePoints("08:30:00||0||真\r\n09:00:00||0||假\r\n");
  SchedulerWindow& window = Open();  // the clock says 08:29:58
  auto* next = window.findChild<QLabel*>(QStringLiteral("标签下次更新"));
  EXPECT_EQ(next->text(), QStringLiteral("下次更新：今天 08:30:00（还有 0 小时 0 分），任务未开始"));
  StartTask();
  QApplication::processEvents();
  clock_.Advance(3000);  // past 08:30: tomorrow's is next
  QTest::qWait(1100);
  EXPECT_EQ(next->text(), QStringLiteral("下次更新：明天 08:30:00（还有 23 小时 59 分）"));
  Ui().SetRowChecked(W(), Gb("列表框计划列表"), 0, false);
  EXPECT_EQ(next->text(), QStringLiteral("没有打勾的可用时间点"));
}

TEST_F(SchedulerWindowTest, EscapeClosesTheWindowLikeItsCloseControl) {
  SchedulerWindow& window = Open();
  window.show();
  window.activateWindow();
  QApplication::processEvents();
  QPointer<SchedulerWindow> alive(&window);
  QTest::keyClick(&window, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Not running: the window is closed and gone (it deletes itself on close).
  EXPECT_TRUE(alive.isNull());
  (void)window_.release();
}

TEST(MainWindowRunStarterTest, StartsThroughTheRunEntryOutsideTheTickOnlyWhenIdle) {
  test::ScopedScriptedInteractions scripted;
  MainWindow main;
  std::vector<bool> calls;
  MainWindowRunStarter starter([&](bool scheduled) { calls.push_back(scheduled); });
  const Text mainWindow = Gb(ui::names::kMainWindow), button = Gb("按钮开始更新");

  EXPECT_FALSE(starter.RunGoing());
  starter.StartScheduledRun();
  EXPECT_TRUE(calls.empty());       // not inside the caller
  EXPECT_TRUE(starter.RunGoing());  // but counted as going already
  starter.StartScheduledRun();      // a second ask while pending adds nothing
  QApplication::processEvents();
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_FALSE(starter.RunGoing());

  ShowRunPhase(RunPhase::Running);
  EXPECT_TRUE(starter.RunGoing());
  EXPECT_EQ(Ui().GetText(mainWindow, button), Gb("停止站群更新"));
  // A run begun between the ask and the posted start is not stopped by it.
  ShowRunPhase(RunPhase::Idle);
  starter.StartScheduledRun();
  ShowRunPhase(RunPhase::Running);
  QApplication::processEvents();
  EXPECT_EQ(calls.size(), 1u);
  ShowRunPhase(RunPhase::Idle);
}

// A manual run's closing message left open (the operator away from the
// desk) blocks no time point: the box is closed and the scheduled run starts
// once the finished run has left.
TEST(MainWindowRunStarterTest, AnOpenEndMessageIsClosedForATimePoint) {
  test::ScopedScriptedInteractions scripted;
  MainWindow main;
  std::vector<bool> calls;
  bool messageOpen = true, runLeaving = true;
  int dismissed = 0;
  MainWindowRunStarter starter([&](bool scheduled) { calls.push_back(scheduled); }, [&] { return runLeaving; },
                               [&] { return messageOpen; },
                               [&] {
                                 ++dismissed;
                                 messageOpen = false;  // the run now leaves its completion
                               });
  EXPECT_FALSE(starter.RunGoing());  // the time point is not passed over
  starter.StartScheduledRun();
  EXPECT_EQ(dismissed, 1);
  EXPECT_TRUE(starter.RunGoing());
  QApplication::processEvents();
  EXPECT_TRUE(calls.empty());  // not while the finished run is still on its way out
  runLeaving = false;
  for (int i = 0; i < 50 && calls.empty(); ++i) {
    QTest::qWait(20);
  }
  EXPECT_EQ(calls, std::vector<bool>{true});
  EXPECT_FALSE(starter.RunGoing());
}

}  // namespace
}  // namespace pm
