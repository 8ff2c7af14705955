#pragma once
// A clock a test sets and moves. It installs itself as the program's clock
// for its lifetime (the clock before comes back afterwards). By default a
// sleep moves the time on and returns at once, so waits and pacing run
// without waiting; with SetSleepAdvances(false) time stands until the test
// moves it (a sleeping thread then waits for Advance).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/clock.h"

namespace pm::test {

class TestClock final : public Clock {
 public:
  // Local date and time of the start; uptime starts at one hour.
  explicit TestClock(int year = 2026, int month = 1, int day = 5, int hour = 8, int minute = 0, int second = 0)
      : wall_(FromLocalTime(LocalTime{year, month, day, hour, minute, second, 0, 0})), before_(SetClock(this)) {}
  ~TestClock() override { SetClock(before_); }
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  std::int64_t WallMs() const override { return wall_.load(); }
  std::int64_t UptimeMs() const override { return uptime_.load(); }
  void Sleep(std::int64_t ms) override {
    if (ms <= 0) return;
    slept_ += ms;
    if (sleepAdvances_) {
      Advance(ms);
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Moves wall time and uptime on together.
  void Advance(std::int64_t ms) {
    wall_ += ms;
    uptime_ += ms;
  }
  // Sets the wall time (local); uptime does not jump.
  void SetLocal(int year, int month, int day, int hour, int minute, int second = 0, int millisecond = 0) {
    wall_ = FromLocalTime(LocalTime{year, month, day, hour, minute, second, millisecond, 0});
  }
  void SetWallMs(std::int64_t wallMs) { wall_ = wallMs; }
  void SetSleepAdvances(bool advances) { sleepAdvances_ = advances; }
  // Milliseconds asked for by every Sleep so far (pacing shows here).
  std::int64_t SleptMs() const { return slept_.load(); }

 private:
  std::atomic<std::int64_t> wall_;
  std::atomic<std::int64_t> uptime_{3600 * 1000};
  std::atomic<std::int64_t> slept_{0};
  std::atomic<bool> sleepAdvances_{true};
  Clock* before_;
};

}  // namespace pm::test
