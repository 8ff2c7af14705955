#pragma once
// Whole numbers typed into boxes, read the lenient way the operator
// expects: leading blanks skipped, then an optional sign and digits;
// text that holds no number gives 0.
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace pm {

// Whole number of the leading digits ("12abc" gives 12): blanks (space, tab),
// an optional sign, ASCII digits; what follows is ignored, no digits give 0.
// Beyond the int32 range it saturates (INT32_MAX, INT32_MIN). Every box and
// stored text that holds a whole number is read with this one reader.
std::int32_t IntegerOf(std::string_view text);

// The same lead for a float: blanks, a sign, then the number; independent of
// the process locale; no number or one out of range gives 0.
float FormTextToFloat(const Text& text);
// A float as C's "%.6g" shows it (locale-independent).
Text FormatFloat6g(float value);

}  // namespace pm
