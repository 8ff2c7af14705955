#pragma once
// The elapsed time of a run as one number in the largest unit that fits.
#include "platform/text.h"

namespace pm {

// "999 毫秒", "1 秒", "1.5 分", "1.5 时", "1 天", then months of 30 days
// (" 月") and years of 12 such months (" 年"). Two decimals at most, trailing
// zeros dropped; a value within 1e-7 of a unit's limit counts as reaching it.
Text FormatElapsed(double milliseconds);

}  // namespace pm
