#pragma once
// Whole numbers typed into boxes, read the lenient way the operator
// expects: leading blanks skipped, then an optional sign and digits;
// text that holds no number gives 0.
#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace pm {

// Whole number of the leading digits ("12abc" gives 12), kept within int32.
std::int32_t IntegerOf(std::string_view text);


// The platform's text-to-number conversions of the form: leading blanks and a
// sign, then digits; what follows is ignored, no digits give 0. Whole numbers
// saturate at the int32 range. Independent of the process locale.
std::int32_t FormTextToInt(const Text& text);
float FormTextToFloat(const Text& text);
// A float as C's "%.6g" shows it (locale-independent).
Text FormatFloat6g(float value);

}  // namespace pm
