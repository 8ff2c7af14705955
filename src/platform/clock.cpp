#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "platform/toolkit.h"

namespace pm {
namespace {

constexpr std::int64_t kStepMs = 10;

struct Generator {
  std::mutex lock;
  std::mt19937_64 engine{ClockSeed()};

  static std::uint64_t ClockSeed() {
    // Two reseeds in the same clock tick must still differ.
    static std::atomic<std::uint64_t> calls{0};
    auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seq{static_cast<std::uint64_t>(wall), static_cast<std::uint64_t>(steady),
                      calls.fetch_add(1) + 1};
    std::uint32_t halves[2];
    seq.generate(halves, halves + 2);
    return (static_cast<std::uint64_t>(halves[0]) << 32) | halves[1];
  }
};

Generator& TheGenerator() {
  static Generator generator;
  return generator;
}

}  // namespace

std::int64_t UptimeMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SleepMs(std::int64_t ms, const std::atomic<bool>* stopFlag, bool processEvents) {
  const std::int64_t end = UptimeMs() + std::max<std::int64_t>(ms, 0);
  for (;;) {
    if (stopFlag && stopFlag->load()) return false;
    if (processEvents) ui::Ui().ProcessEvents();
    std::int64_t left = end - UptimeMs();
    if (left <= 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kStepMs)));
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
