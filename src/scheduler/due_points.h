#pragma once
// Which time point a scheduler tick finds due.
//
// A tick sees the span of wall-clock time since the previous tick (or since
// the task started): a point is due when its second of the day falls in that
// span, the previous tick's second excluded and this tick's included. So a
// late tick that jumps from 08:29:59 to 08:30:01 still finds 08:30:00, a span
// across midnight finds the points on both sides, and each second belongs to
// exactly one tick, so a point is never due twice in a row. A span that goes
// backwards (the clock was set back) holds nothing; one of a day or more holds
// every point.
//
// Times are local wall-clock seconds: seconds since 1970-01-01 00:00:00 of the
// local time zone, so that the remainder of a division by a day is the local
// second of the day.
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "scheduler/time_points.h"

namespace pm {

// Local wall-clock seconds of a calendar moment (milliseconds dropped).
std::int64_t LocalSeconds(const LocalTime& local);

// True when second `point` of the day falls in (from, to].
bool DueInSpan(int point, std::int64_t from, std::int64_t to);

// The first ticked, readable point of `points` due in (from, to]; nothing
// when none is.
std::optional<std::size_t> FirstDuePoint(const TimePointList& points, std::int64_t from, std::int64_t to);

// Seconds from second `now` of the day until the next ticked, readable point
// (1 to a whole day: a point at this very second counts as tomorrow's); nothing
// when no point can ever be due.
std::optional<int> SecondsToNextPoint(const TimePointList& points, int now);

// Remembers where the previous tick left off.
class DueTracker {
 public:
  // The task starts at `now`: the first tick's span begins here.
  void Start(std::int64_t now) { mark_ = now; }
  // The first point due since the previous tick; the span ends at `now`
  // whether or not a point is used, so nothing is carried over to a later tick.
  std::optional<std::size_t> Tick(const TimePointList& points, std::int64_t now);
  // Moves the span's start without looking at points (after a run that kept
  // ticks from arriving, so what passed during it is not made up).
  void SkipTo(std::int64_t now) { mark_ = now; }
  std::int64_t Mark() const { return mark_; }

 private:
  std::int64_t mark_ = 0;
};

}  // namespace pm
