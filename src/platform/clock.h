#pragma once
// Uptime clock, interruptible sleeping and the program's random numbers.
#include <atomic>
#include <cstdint>

namespace pm {

// Milliseconds of a steady clock (never jumps with the wall clock).
std::int64_t UptimeMs();

// Sleeps `ms` milliseconds in 10 ms steps. Ends early when `stopFlag` is set
// (checked before every step). With `processEvents` the window's pending
// events are handled between steps; pass it only on the window's thread.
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
