#pragma once
// Whole numbers typed into boxes, read the lenient way the operator
// expects: leading blanks skipped, then an optional sign and digits;
// text that holds no number gives 0.
#include <cstdint>
#include <string_view>

namespace pm {

// Whole number of the leading digits ("12abc" gives 12), kept within int32.
std::int32_t IntegerOf(std::string_view text);

}  // namespace pm
