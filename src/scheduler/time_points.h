#pragma once
// The scheduler's time points and their file "时间点.计划任务".
//
// File format (GB18030): one line per time point in list order, each
// text + "||" + value in decimal + "||" + "真" (ticked) or "假" (not ticked)
// + CR LF, the last line included.
//
// Reading: a missing or empty file gives no points. Lines break at CR LF (a
// bare LF, as an editor on this platform may save, breaks a line too); empty
// lines are skipped. A line splits at "||": a missing field counts as empty,
// fields after the third are ignored. The value is the second field read as a
// whole decimal number (anything else gives 0); a point is ticked unless the
// third field is exactly "假", so a line without separators is a ticked point
// whose text is the whole line.
//
// Time texts: "H:M" or "H:M:S", each field one or two ASCII digits, hours
// 0-23, minutes and seconds 0-59, spaces and tabs around the whole text
// allowed ("8:30" and "08:30:00" name the same time). Any other text is
// unreadable: such a point is kept in the list and the file as typed but is
// never due.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace pm {

struct TimePoint {
  Text text;           // as typed by the operator
  int value = 0;       // kept from the file; new points get 0
  bool ticked = true;  // only ticked points are ever due
  bool operator==(const TimePoint&) const = default;
};

using TimePointList = std::vector<TimePoint>;

inline constexpr int kSecondsPerDay = 24 * 60 * 60;

// Second of the day named by a time text (see the header comment); nothing
// when the text is not a readable time of day.
std::optional<int> ReadTimeOfDay(std::string_view text);

// The file's content for `points`, and the points of a file's content.
std::string FormatTimePoints(const TimePointList& points);
TimePointList ParseTimePoints(std::string_view bytes);

// "时间点.计划任务" and its path in the program directory.
Text TimePointsFileName();
Text TimePointsPath(const Text& programDirectory);

// Reads the file (missing or unreadable: no points).
TimePointList ReadTimePointsFile(const Text& programDirectory);
// Replaces the file whole and atomically; false when it could not be written.
bool WriteTimePointsFile(const Text& programDirectory, const TimePointList& points);

}  // namespace pm
