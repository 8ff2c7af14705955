/*
 * Checks sleeping, wall and uptime clocks, local time conversion and the random source. Sleeps run
 * first against real time, with a stop flag set beforehand or from another thread, then against a
 * test clock that moves time forward without waiting. A test clock replaces the process-wide clock
 * for as long as it lives, so tests keep it in a scope. The random generator is shared too, by the
 * seeding calls and by several threads.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <climits>
#include <set>
#include <thread>
#include <vector>

#include "support/test_clock.h"
#include "support/test_event_pump.h"

namespace pm {
namespace {

TEST(Clock, SleepRunsItsTimeOrEndsOnTheStopFlag) {
  std::int64_t before = UptimeMs();
  EXPECT_TRUE(SleepMs(40));
  EXPECT_GE(UptimeMs() - before, 40);
  EXPECT_TRUE(SleepMs(-5));  // nothing to wait for

  std::atomic<bool> stop{true};
  EXPECT_FALSE(SleepMs(100000, &stop));  // already set: back at once

  stop = false;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
  });
  before = UptimeMs();
  EXPECT_FALSE(SleepMs(60000, &stop));
  setter.join();
  // The bound lies far below the 60000 ms asked for, yet leaves a slow machine ample room after
  // the flag is set at about 30 ms.
  EXPECT_LT(UptimeMs() - before, 5000);
}

TEST(Clock, SleepProcessesWindowEventsOnlyWhenAsked) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  bool ran = false;
  // A zero timer fires only once events are processed, so it stays pending through the first sleep
  // and runs in the second.
  QTimer::singleShot(0, QCoreApplication::instance(), [&] { ran = true; });
  SleepMs(30);
  EXPECT_FALSE(ran);
  SleepMs(30, nullptr, true);
  EXPECT_TRUE(ran);
}

TEST(Clock, SleepUnderATestClockMovesItsTimeInsteadOfWaiting) {
  test::TestClock clock(2026, 3, 1, 23, 59, 59);
  const std::int64_t start = UptimeMs();
  EXPECT_TRUE(SleepMs(60000));  // a minute, at once
  EXPECT_EQ(UptimeMs() - start, 60000);
  EXPECT_EQ(clock.SleptMs(), 60000);
  EXPECT_EQ(LocalNow(), (LocalTime{2026, 3, 2, 0, 0, 59, 0, 1}));  // the next day, a Monday

  // The stop flag still ends a sleep, checked before each 10 ms step.
  std::atomic<bool> stop{false};
  // The pump sets the flag on its third call, so three steps of 10 ms pass before the next check
  // ends the sleep.
  int steps = 0;
  test::TestEventPump pump([&] {
    if (++steps == 3) stop = true;
  });
  EXPECT_FALSE(SleepMs(60000, &stop, true));
  EXPECT_EQ(clock.SleptMs(), 60000 + 30);
}

TEST(Clock, TheSystemClockComesBackWhenTheTestClockGoes) {
  const std::int64_t realWall = TheClock().WallMs();
  {
    test::TestClock clock(2001, 2, 3, 4, 5, 6);
    EXPECT_EQ(LocalNow(), (LocalTime{2001, 2, 3, 4, 5, 6, 0, 6}));
    clock.Advance(1500);
    EXPECT_EQ(LocalNow().second, 7);
    EXPECT_EQ(LocalNow().millisecond, 500);
    clock.SetLocal(2026, 12, 31, 23, 59, 30);
    EXPECT_EQ(LocalNow(), (LocalTime{2026, 12, 31, 23, 59, 30, 0, 4}));
  }
  // Had the test clock stayed in place, the wall time would still be near the end of 2026 instead
  // of within a minute of the first reading.
  EXPECT_GE(TheClock().WallMs(), realWall);
  EXPECT_LT(TheClock().WallMs() - realWall, 60000);
}

TEST(Clock, LocalTimeRoundTrips) {
  // Times before 1970 must round down: -1 becomes millisecond 999 of the previous second, where
  // plain division would leave -1.
  for (std::int64_t wall :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{999}, std::int64_t{1767225599999}, std::int64_t{-86400001}}) {
    const LocalTime local = ToLocalTime(wall);
    EXPECT_GE(local.millisecond, 0) << wall;
    EXPECT_EQ(FromLocalTime(local), wall) << wall;
  }
}

// Swapped ends are put in order and negative ends are raised to 0, so both -3..2 and 2..-3 draw
// from 0..2.
TEST(Random, BoundsRules) {
  struct Case {
    int a, b, low, high;
  } cases[] = {
      {3, 3, 3, 3}, {1, 4, 1, 4}, {5, 2, 2, 5}, {-5, -1, 0, 0}, {-3, 2, 0, 2}, {2, -3, 0, 2},
  };
  for (const auto& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
      int v = RandomBetween(c.a, c.b);
      ASSERT_GE(v, c.low) << c.a << ".." << c.b;
      ASSERT_LE(v, c.high) << c.a << ".." << c.b;
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low + 1)) << "both ends reached";
  }
  // This range holds INT_MAX + 1 values, a count that does not fit in an int.
  for (int i = 0; i < 100; ++i) EXPECT_GE(RandomBetween(0, INT_MAX), 0);
}

TEST(Random, SeedRepeatsAndReseedDiffers) {
  auto draw = [] {
    std::vector<int> v;
    for (int i = 0; i < 16; ++i) v.push_back(RandomBetween(0, 1000000));
    return v;
  };
  Random::Seed(42);
  auto first = draw();
  Random::Seed(42);
  EXPECT_EQ(draw(), first);
  Random::Reseed();
  auto a = draw();
  Random::Reseed();
  EXPECT_NE(draw(), a);
}

TEST(Random, SafeFromSeveralThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> outOfRange{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        int v = RandomBetween(10, 20);
        if (v < 10 || v > 20) ++outOfRange;
      }
    });
  // Reseeds while the workers may still be drawing, so both paths meet on the shared generator.
  Random::Reseed();
  for (auto& th : threads) th.join();
  EXPECT_EQ(outOfRange, 0);
}

}  // namespace
}  // namespace pm
