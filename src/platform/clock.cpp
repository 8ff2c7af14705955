/*
 * Supplies wall time, uptime, interruptible sleeping and random numbers to the program. LocalNow,
 * UptimeMs and SleepMs go through TheClock, so a clock installed with SetClock replaces the
 * system's for them. The Random methods share one lazily built generator and take its lock around
 * each use of the engine. Seeds from ClockSeed read the system clocks directly, whatever clock is
 * installed.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "platform/event_pump.h"

namespace pm {
namespace {

// Longest single sleep inside SleepMs, and so roughly how long a stop flag or a pending event may
// wait.
constexpr std::int64_t kStepMs = 10;

struct Generator {
  std::mutex lock;
  std::mt19937_64 engine{ClockSeed()};

  static std::uint64_t ClockSeed() {
    // Two reseeds in the same clock tick must still differ.
    static std::atomic<std::uint64_t> calls{0};
    auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seq{static_cast<std::uint64_t>(wall), static_cast<std::uint64_t>(steady), calls.fetch_add(1) + 1};
    std::uint32_t halves[2];
    seq.generate(halves, halves + 2);
    return (static_cast<std::uint64_t>(halves[0]) << 32) | halves[1];
  }
};

class SystemClock final : public Clock {
 public:
  std::int64_t WallMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
  std::int64_t UptimeMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Sleep(std::int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

SystemClock systemClock;
std::atomic<Clock*> installedClock{nullptr};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

}  // namespace

// The acquire load pairs with the exchange in SetClock, so a thread that sees a new clock also
// sees it fully built.
Clock& TheClock() {
  Clock* clock = installedClock.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : systemClock;
}

// Only the pointer is kept, so the clock must outlive its use. The previous one is returned for
// restoring later; null means the system clock was active.
Clock* SetClock(Clock* clock) { return installedClock.exchange(clock, std::memory_order_acq_rel); }

LocalTime ToLocalTime(std::int64_t wallMs) {
  // Floor division, so moments before 1970 keep a millisecond in 0..999.
  std::int64_t seconds = wallMs / 1000, millis = wallMs % 1000;
  // For -1 ms the division gives 0 seconds and -1 ms, corrected here to -1 seconds and 999 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts {};
  LocalTime local;
  if (localtime_r(&t, &parts) == nullptr) return local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  local.millisecond = static_cast<int>(millis);
  local.weekday = parts.tm_wday;
  return local;
}

std::int64_t FromLocalTime(const LocalTime& local) {
  struct tm parts {};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;  // whatever the zone says for that day
  return static_cast<std::int64_t>(mktime(&parts)) * 1000 + local.millisecond;
}

LocalTime LocalNow() { return ToLocalTime(TheClock().WallMs()); }

std::int64_t UptimeMs() { return TheClock().UptimeMs(); }

// Returns true once the time has passed, false as soon as the stop flag is seen. The deadline is
// fixed at the start, so time spent on events counts towards the wait: 25 ms with no other delay
// sleeps 10, 10 and 5. Even a zero wait checks the flag and processes events once.
bool SleepMs(std::int64_t ms, const std::atomic<bool>* stopFlag, bool processEvents) {
  Clock& clock = TheClock();
  const std::int64_t end = clock.UptimeMs() + std::max<std::int64_t>(ms, 0);
  for (;;) {
    if (stopFlag && stopFlag->load()) return false;
    if (processEvents) ProcessPendingEvents();
    std::int64_t left = end - clock.UptimeMs();
    if (left <= 0) return true;
    clock.Sleep(std::min(left, kStepMs));
  }
}

void Random::Reseed() {
  Generator& g = TheGenerator();
  std::uint64_t seed = Generator::ClockSeed();
  std::lock_guard<std::mutex> hold(g.lock);
  g.engine.seed(seed);
}

void Random::Seed(std::uint64_t seed) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  g.engine.seed(seed);
}

// Both ends are included, in either order, and negative bounds become 0: (7, -5) picks from 0 to
// 7. Equal bounds return without drawing, which leaves a seeded sequence where it was.
int Random::Between(int a, int b) {
  a = std::max(a, 0);
  b = std::max(b, 0);
  if (a > b) std::swap(a, b);
  if (a == b) return a;
  std::uniform_int_distribution<int> pick(a, b);
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> hold(g.lock);
  return pick(g.engine);
}

}  // namespace pm
