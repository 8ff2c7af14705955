#include "run/shutdown.h"

#include <string>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

const Text& Window() {
  static const Text name = Gb(ui::names::kShutdownWindow);
  return name;
}
const Text& Timer() {
  static const Text name = Gb("时钟1");
  return name;
}

}  // namespace

void ShutdownCountdown::Tick() {
  static const Text kBefore = Gb("距离关机还有 "), kAfter = Gb(" 秒");
  auto& ui = ui::Ui();
  if (Refused()) {
    if (--refusedFor_ <= 0) {
      ui.SetTimerPeriod(Window(), Timer(), 0);
      ui.CloseWindow(Window());
    }
    return;
  }
  --secondsLeft_;
  ui.SetText(Window(), Gb("标签1"), kBefore + std::to_string(secondsLeft_) + kAfter);
  if (secondsLeft_ > 0) return;
  ui.SetTimerPeriod(Window(), Timer(), 0);
  SleepMs(500, nullptr, PumpServesThisThread());
  PowerOffNow();
}

void ShutdownCountdown::PowerOffNow() {
  if (Refused() || ShutDownNow()) return;
  static const Text kRefused = Gb("无法关机：系统没有接受关机请求");
  auto& ui = ui::Ui();
  ui.SetText(Window(), Gb("标签1"), kRefused);
  ui.SetText(Window(), Text(), kRefused);
  // The window closes by itself: nobody may be there to close it.
  refusedFor_ = kRefusalSeconds;
  ui.SetTimerPeriod(Window(), Timer(), 1000);
}

void ShutdownCountdown::Stop() {
  auto& ui = ui::Ui();
  ui.SetTimerPeriod(Window(), Timer(), 0);
  ui.MessageBox(Gb("已停止关机倒计时！"));
  ui.CloseWindow(Window());
}

bool ShutDownNow() { return ui::Ui().Ask().PowerOff(); }

}  // namespace pm
