#pragma once
// The countdown that follows a run when the operator asked for a shutdown at
// the end: 30 seconds, then a normal power-off request; the operator can stop
// the countdown or power off at once.
#include "platform/text.h"

namespace pm {

// Where the countdown shows and what it asks for: the shutdown window, or the
// program without a window.
class ShutdownView {
 public:
  virtual ~ShutdownView() = default;
  // The line under the countdown ("距离关机还有 N 秒"); `asTitle` also as
  // the window's title.
  virtual void ShowLine(const Text& line, bool asTitle) = 0;
  // The ticks: one every `milliseconds`; 0 stops them.
  virtual void SetTickPeriod(int milliseconds) = 0;
  // A message the operator answers (the countdown was stopped).
  virtual void ShowMessage(const Text& message) = 0;
  // The countdown is over: its window goes.
  virtual void Close() = 0;
  // Asks the system for a normal (not forced) power-off; false when the
  // system did not accept the request.
  virtual bool PowerOff() = 0;
};

class ShutdownCountdown {
 public:
  static constexpr int kSeconds = 30;

  // Seconds the window stays open to say that the system refused.
  static constexpr int kRefusalSeconds = 8;

  // `view` outlives the countdown.
  explicit ShutdownCountdown(ShutdownView& view) : view_(view) {}

  // The timer tick (every second): one second less on the label; at 0 the
  // timer stops and, half a second later, PowerOffNow. After a refusal the
  // ticks count down the refusal's seconds, then the window closes.
  void Tick();
  // "停止关机！": the timer stops, a message says so and the window closes.
  void Stop();
  // "立即关机！" and the end of the countdown: asks the system for a normal
  // (not forced) power-off. When it is refused (no login manager, no right)
  // the label says so and the window closes a few seconds later instead of
  // waiting at "距离关机还有 0 秒".
  void PowerOffNow();
  int SecondsLeft() const { return secondsLeft_; }
  bool Refused() const { return refusedFor_ >= 0; }

 private:
  ShutdownView& view_;
  int secondsLeft_ = kSeconds;
  int refusedFor_ = -1;  // seconds until the window closes after a refusal
};

}  // namespace pm
