#pragma once
// Readable test output for the toolkit's rectangles (widget tests only).
#include <ostream>

#include "platform/qt/toolkit.h"

namespace pm::ui {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.width << "x" << r.height << "}";
}
}  // namespace pm::ui
