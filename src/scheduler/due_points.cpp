/*
 * Finds the daily time points that fall between two moments, with both moments given as local
 * seconds counted from 1970. Each point is measured as a distance ahead of the span's start, so a
 * span across midnight needs no case of its own. The tracker moves its mark before it searches, so
 * the next span begins where this one ended.
 */
#include "scheduler/due_points.h"

namespace pm {
namespace {

int SecondOfDay(std::int64_t localSeconds) {
  std::int64_t s = localSeconds % kSecondsPerDay;
  // The remainder of a negative count is negative in C++.
  if (s < 0) s += kSecondsPerDay;
  return static_cast<int>(s);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, so a leap day is the last day of its year: January 1970
  // becomes month 10 of 1969, and 1970-01-01 comes out as day 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::int64_t LocalSeconds(const LocalTime& local) {
  return DaysFromCivil(local.year, static_cast<unsigned>(local.month), static_cast<unsigned>(local.day)) *
             kSecondsPerDay +
         local.hour * 3600 + local.minute * 60 + local.second;
}

bool DueInSpan(int point, std::int64_t from, std::int64_t to) {
  if (to <= from || point < 0 || point >= kSecondsPerDay) return false;
  if (to - from >= kSecondsPerDay) return true;
  // Seconds after `from` until the point comes round again: 1..day.
  int ahead = (point - SecondOfDay(from)) % kSecondsPerDay;
  // From 23:59:50 to 00:00:05, point 0 gives -86390, then 10, which is within the 15 seconds. A
  // point at the second of `from` gives 0 and so a whole day.
  if (ahead <= 0) ahead += kSecondsPerDay;
  return ahead <= to - from;
}

std::optional<std::size_t> FirstDuePoint(const TimePointList& points, std::int64_t from, std::int64_t to) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!points[i].ticked) continue;
    const std::optional<int> second = ReadTimeOfDay(points[i].text);
    if (second && DueInSpan(*second, from, to)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> DueTracker::Tick(const TimePointList& points, std::int64_t now) {
  const std::int64_t from = mark_;
  mark_ = now;
  return FirstDuePoint(points, from, now);
}

std::optional<int> SecondsToNextPoint(const TimePointList& points, int now) {
  std::optional<int> next;
  for (const TimePoint& point : points) {
    if (!point.ticked) continue;
    const std::optional<int> second = ReadTimeOfDay(point.text);
    if (!second) continue;
    int wait = (*second - now) % kSecondsPerDay;
    if (wait <= 0) wait += kSecondsPerDay;
    if (!next || wait < *next) next = wait;
  }
  return next;
}

}  // namespace pm
