// The shutdown window: its countdown, its two buttons and the power-off
// request, all scripted (nothing is ever powered off).
#include "gui/shutdown_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <memory>

#include "gui/shared_window_controls.h"
#include "gui/main_window/main_window.h"
#include "platform/charset.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "support/scripted_interactions.h"
#include "support/test_clock.h"

namespace pm {
namespace {

using ui::Ui;

// Scripted interactions record the power-off requests and messages, so a test can count and read
// them. The window is looked up by its catalogue name through Ui(), while its ticks are driven by
// hand through countdown().Tick(), so no test waits thirty real seconds.
class ShutdownWindowTest : public ::testing::Test {
 protected:
  static Text S() { return Gb(ui::names::kShutdownWindow); }
  std::string Label() { return GbToUtf8(Ui().GetText(S(), Gb("标签1"))); }
  // The name must belong to a button of the form: findChild gives null for an unknown one and the
  // result is used at once.
  void Click(ShutdownWindow& w, const char* name) { w.findChild<QAbstractButton*>(QString::fromUtf8(name))->click(); }

  test::ScopedScriptedInteractions scripted_;
  test::TestClock clock_;
};

TEST_F(ShutdownWindowTest, EveryCatalogueNameIsAControlOfTheForm) {
  ShutdownWindow w;
  for (const gui::shutdown::Control c : gui::shutdown::kAll)
    EXPECT_NE(Ui().Kind(S(), c.Gb()), ui::ControlKind::None) << c.utf8;
}

TEST_F(ShutdownWindowTest, CountsDownFromThirtyAndPowersOffAtZero) {
  ShutdownWindow w;
  EXPECT_EQ(GbToUtf8(Ui().GetText(S(), Text())), "更新完毕，准备关机..");
  EXPECT_EQ(Ui().GetGeometry(S(), Text()).width, 484);
  EXPECT_EQ(Label(), "距离关机还有 30 秒");
  EXPECT_EQ(Ui().GetTimerPeriod(S(), Gb("时钟1")), 1000);
  EXPECT_TRUE(w.findChild<QTimer*>(QStringLiteral("时钟1"))->isActive());
  w.countdown().Tick();
  EXPECT_EQ(Label(), "距离关机还有 29 秒");
  // One tick has already gone, so 28 more leave 30 - 1 - 28 = 1 second, the last state in which no
  // request may have been made.
  for (int i = 0; i < 28; ++i) w.countdown().Tick();
  EXPECT_EQ(Label(), "距离关机还有 1 秒");
  EXPECT_EQ(scripted_->CountOf("PowerOff"), 0);
  // SleptMs is read before and after the last tick, so the difference holds only the pause made by
  // that tick.
  const auto before = clock_.SleptMs();
  w.countdown().Tick();
  EXPECT_EQ(Label(), "距离关机还有 0 秒");
  EXPECT_FALSE(w.findChild<QTimer*>(QStringLiteral("时钟1"))->isActive());
  EXPECT_GE(clock_.SleptMs() - before, 500);
  EXPECT_EQ(scripted_->CountOf("PowerOff"), 1);
}

TEST_F(ShutdownWindowTest, StopButtonEndsTheCountdownWithoutShutdown) {
  ShutdownWindow w;
  w.show();
  w.countdown().Tick();
  Click(w, "按钮停止");
  EXPECT_EQ(GbToUtf8(scripted_->LastMessage()), "已停止关机倒计时！");
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.findChild<QTimer*>(QStringLiteral("时钟1"))->isActive());
  EXPECT_EQ(scripted_->CountOf("PowerOff"), 0);
}

TEST_F(ShutdownWindowTest, ARefusedPowerOffSaysSoAndTheWindowClosesByItself) {
  // By the button and at the end of the countdown alike.
  for (bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "button" : "countdown");
    // Each pass gets its own recorder, so its PowerOff count starts at zero and the expected 1
    // belongs to that pass alone.
    test::ScopedScriptedInteractions scripted;
    scripted->SetPowerOffResult(false);  // no login manager, or no right to power off
    ShutdownWindow w;
    w.show();
    if (byButton) {
      Click(w, "按钮立即");
    } else {
      // The request goes out on the last of these ticks, and the refusal text then replaces the
      // seconds in the label.
      for (int i = 0; i < ShutdownCountdown::kSeconds; ++i) w.countdown().Tick();
    }
    EXPECT_EQ(scripted->CountOf("PowerOff"), 1);
    EXPECT_EQ(Label(), "无法关机：系统没有接受关机请求");
    EXPECT_TRUE(w.isVisible());
    // It neither sits there nor asks again: it closes a few ticks later.
    for (int i = 0; i < ShutdownCountdown::kRefusalSeconds && w.isVisible(); ++i) w.countdown().Tick();
    EXPECT_FALSE(w.isVisible());
    // The window object outlives its closing, so its button can still be clicked; the count must
    // stay at 1.
    Click(w, "按钮立即");
    EXPECT_EQ(scripted->CountOf("PowerOff"), 1);
  }
}

TEST_F(ShutdownWindowTest, OpensModallyOverTheMainWindowUntilStopped) {
  MainWindow main;
  // RunShutdownWindow blocks until the window closes, so the stop click has to be queued
  // beforehand. The zero timer fires inside the modal loop, when the window can already be found
  // by name.
  QTimer::singleShot(0, [this] { Click(*static_cast<ShutdownWindow*>(Ui().FindWindow(S())), "按钮停止"); });
  RunShutdownWindow();
  EXPECT_EQ(GbToUtf8(scripted_->LastMessage()), "已停止关机倒计时！");
  EXPECT_FALSE(Ui().WindowExists(S()));
  EXPECT_EQ(scripted_->CountOf("PowerOff"), 0);
}

}  // namespace
}  // namespace pm
