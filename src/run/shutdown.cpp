/*
 * Drives the shutdown countdown through its view. Tick serves two phases, told apart by
 * refusedFor_: the seconds before the power-off request, then those before the window closes after
 * a refusal.
 */
#include "run/shutdown.h"

#include <string>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"

namespace pm {

void ShutdownCountdown::Tick() {
  static const Text kBefore = Gb("距离关机还有 "), kAfter = Gb(" 秒");
  if (Refused()) {
    // PowerOffNow sets 8, so the eighth tick reaches 0 and closes.
    if (--refusedFor_ <= 0) {
      view_.SetTickPeriod(0);
      view_.Close();
    }
    return;
  }
  --secondsLeft_;
  view_.ShowLine(kBefore + std::to_string(secondsLeft_) + kAfter, /*asTitle=*/false);
  if (secondsLeft_ > 0) return;
  view_.SetTickPeriod(0);
  SleepMs(500, nullptr, PumpServesThisThread());
  PowerOffNow();
}

void ShutdownCountdown::PowerOffNow() {
  // After a refusal a further call does nothing, so the closing seconds never start anew.
  if (Refused() || view_.PowerOff()) return;
  static const Text kRefused = Gb("无法关机：系统没有接受关机请求");
  view_.ShowLine(kRefused, /*asTitle=*/true);
  // The window closes by itself: nobody may be there to close it.
  refusedFor_ = kRefusalSeconds;
  // Tick has stopped the timer by the time it calls this, so the ticks must be started again.
  view_.SetTickPeriod(1000);
}

void ShutdownCountdown::Stop() {
  view_.SetTickPeriod(0);
  view_.ShowMessage(Gb("已停止关机倒计时！"));
  view_.Close();
}

}  // namespace pm
