#pragma once
// The program's clock (wall time and uptime), interruptible sleeping and the
// program's random numbers. Every reading of the time and every pause goes
// through the installed Clock, so tests set and move time instead of waiting.
#include <atomic>
#include <cstdint>

namespace pm {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 00:00 UTC; may jump when the system time is set.
  virtual std::int64_t WallMs() const = 0;
  // Milliseconds of a steady clock (never jumps with the wall clock).
  virtual std::int64_t UptimeMs() const = 0;
  // Lets `ms` milliseconds pass for the calling thread (the real clock sleeps).
  virtual void Sleep(std::int64_t ms) = 0;
};

// The installed clock; the system's own until SetClock installs another.
// Safe to read from any thread.
Clock& TheClock();
// Installs `clock` (not owned; it must outlive its use; nullptr: the system's
// clock again) and returns the one installed before (nullptr for the system's).
Clock* SetClock(Clock* clock);

// A moment of the local calendar. `weekday` 0 is Sunday.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 4;
  bool operator==(const LocalTime&) const = default;
};
// The wall time `wallMs` in the local time zone, and back (weekday is ignored there).
LocalTime ToLocalTime(std::int64_t wallMs);
std::int64_t FromLocalTime(const LocalTime& local);
// The installed clock's wall time, local.
LocalTime LocalNow();

// The installed clock's uptime milliseconds.
std::int64_t UptimeMs();

// Sleeps `ms` milliseconds in 10 ms steps. Ends early when `stopFlag` is set
// (checked before every step). With `processEvents` the installed event pump
// runs between steps; pass it only on the window's thread.
// True when the whole time was slept, false when the stop flag ended it.
bool SleepMs(std::int64_t ms, const std::atomic<bool>* stopFlag = nullptr, bool processEvents = false);

// One process-wide generator, safe to use from several threads at once.
class Random {
 public:
  // Seeds from the clock; called at the start of every run.
  static void Reseed();
  // A fixed seed, for repeatable sequences.
  static void Seed(std::uint64_t seed);
  // Uniform whole number between both bounds, both included. Negative bounds
  // count as 0; reversed bounds are swapped.
  static int Between(int a, int b);
};

inline int RandomBetween(int a, int b) { return Random::Between(a, b); }

}  // namespace pm
