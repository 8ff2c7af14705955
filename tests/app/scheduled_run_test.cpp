// The scheduler with the real publishing run: a program whose directory holds
// the auto-start key and a time point runs at that point without a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "app/run_test_support.h"
#include "gui/scheduler/scheduler_window.h"
#include "config/config_store.h"
#include "support/test_clock.h"

namespace pm {
namespace {

TEST(ScheduledRunTest, AutoStartRunsAtTheTimePointWithoutAClick) {
  test::TestClock clock(2026, 3, 2, 8, 29, 58);
  test::RunHarness h;
  const int site = h.AddSite({.files = 2});
  ConfigStore store;
  ASSERT_TRUE(store.Open(MainConfigPath(h.dir().Path())));
  store.SetSection(Gb("基本配置"));
  ASSERT_TRUE(store.WriteBool(Gb("自动开启计划任务"), true));
  h.dir().Write("时间点.计划任务", Gb("8:30||0||真\r\n"));
  RunController& run = h.controller();
  h.main().SetScheduler(std::make_unique<SchedulerOpener>(
      &h.main(), h.dir().Path(), store,
      std::make_unique<MainWindowRunStarter>([&run](bool scheduled) { run.StartOrStopRun(scheduled); },
                                             [&run] { return run.RunUnderWay(); })));

  h.main().show();
  QApplication::processEvents();  // the first activation starts the task
  SchedulerWindow* scheduler = h.main().Scheduler()->Window();
  ASSERT_NE(scheduler, nullptr);
  ASSERT_EQ(ui::Ui().GetText(Gb("计划任务窗口"), Gb("按钮开始任务")), Gb("停止任务"));

  clock.Advance(1000);
  scheduler->Task().Tick();  // 08:29:59
  clock.Advance(1000);
  scheduler->Task().Tick();  // 08:30:00: the start is posted, not run inside the tick
  EXPECT_FALSE(run.RunUnderWay());
  EXPECT_TRUE(h.Fake(site).Articles().empty());
  QApplication::processEvents();

  EXPECT_EQ(h.Fake(site).Articles().size(), 2u);
  EXPECT_FALSE(run.RunUnderWay());
  EXPECT_EQ(ui::Ui().GetText(test::RunHarness::W(), Gb("按钮开始更新")), Gb("开始站群更新"));
  ASSERT_FALSE(h.Lines().empty());
  EXPECT_EQ(h.Lines().front().message.rfind("站群更新开始，当前时间点是：2026-03-02 08:30:0", 0), 0u);
  // A scheduled run ends without the completion message; the task goes on.
  for (const Text& message : h.scripted().Messages()) EXPECT_EQ(message.find(Gb("更新完成！")), Text::npos);
  EXPECT_EQ(ui::Ui().GetText(Gb("计划任务窗口"), Gb("按钮开始任务")), Gb("停止任务"));
  clock.Advance(1000);
  scheduler->Task().Tick();
  QApplication::processEvents();
  EXPECT_EQ(h.Fake(site).Articles().size(), 2u);
}

}  // namespace
}  // namespace pm
