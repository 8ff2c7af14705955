#include "scheduler/due_points.h"

namespace pm {
namespace {

int SecondOfDay(std::int64_t localSeconds) {
  std::int64_t s = localSeconds % kSecondsPerDay;
  if (s < 0) s += kSecondsPerDay;
  return static_cast<int>(s);
}

}  // namespace

bool DueInSpan(int point, std::int64_t from, std::int64_t to) {
  if (to <= from || point < 0 || point >= kSecondsPerDay) return false;
  if (to - from >= kSecondsPerDay) return true;
  // Seconds after `from` until the point comes round again: 1..day.
  int ahead = (point - SecondOfDay(from)) % kSecondsPerDay;
  if (ahead <= 0) ahead += kSecondsPerDay;
  return ahead <= to - from;
}

std::optional<std::size_t> FirstDuePoint(const TimePointList& points, std::int64_t from,
                                         std::int64_t to) {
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

}  // namespace pm
