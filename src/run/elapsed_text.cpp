/*
 * Writes a span of milliseconds in the largest unit it reaches, going up unit by unit and stopping
 * at the first value below its limit: 90000 becomes 90 seconds, then 1.5 minutes. A month counts
 * as 30 days and a year as 12 such months, or 360 days.
 */
#include "run/elapsed_text.h"

#include <cmath>
#include <cstdio>

#include "platform/gbtext.h"

namespace pm {
namespace {

constexpr double kTolerance = 1e-7;

// The tolerance lets a value a hair under a limit count as having reached it: 59.99999999 seconds
// go on to minutes.
bool Below(double value, double limit) { return value < limit - kTolerance; }

Text Number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", std::round(value * 100.0) / 100.0);
  Text text = buffer;
  if (text.find('.') != Text::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

}  // namespace

Text FormatElapsed(double milliseconds) {
  static const Text kMs = Gb(" 毫秒"), kS = Gb(" 秒"), kMin = Gb(" 分"), kH = Gb(" 时"), kD = Gb(" 天"),
                    kMon = Gb(" 月"), kY = Gb(" 年");
  if (Below(milliseconds, 1000)) return Number(milliseconds) + kMs;
  const double seconds = milliseconds / 1000;
  if (Below(seconds, 60)) return Number(seconds) + kS;
  const double minutes = seconds / 60;
  if (Below(minutes, 60)) return Number(minutes) + kMin;
  const double hours = minutes / 60;
  if (Below(hours, 24)) return Number(hours) + kH;
  const double days = hours / 24;
  if (Below(days, 30)) return Number(days) + kD;
  const double months = days / 30;
  if (Below(months, 12)) return Number(months) + kMon;
  return Number(months / 12) + kY;
}

}  // namespace pm
