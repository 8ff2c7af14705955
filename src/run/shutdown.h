#pragma once
// The countdown of the shutdown window that follows a run when the operator
// asked for a shutdown at the end: 30 seconds, then a normal power-off
// request; the operator can stop the countdown or power off at once.
namespace pm {

class ShutdownCountdown {
 public:
  static constexpr int kSeconds = 30;

  // The timer tick (every second): one second less on the label; at 0 the
  // timer stops and, half a second later, ShutDownNow.
  void Tick();
  // "停止关机！": the timer stops, a message says so and the window closes.
  void Stop();
  int SecondsLeft() const { return secondsLeft_; }

 private:
  int secondsLeft_ = kSeconds;
};

// Asks the system for a normal (not forced) power-off; the answer is not
// looked at: when nothing happens the window just stays.
void ShutDownNow();

}  // namespace pm
