/*
 * Reads numbers leniently from text and formats floats, independent of the locale. Both readers
 * skip blanks and take one sign themselves; then IntegerOf gathers digits in its own loop, while
 * FormTextToFloat relies on std::from_chars. Neither reports an error, so callers cannot tell
 * unreadable input from a real zero.
 */
#include "text/text_numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace pm {

namespace {

std::size_t SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

std::string_view SkipBlanksAndPlus(std::string_view s, bool& negative) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  negative = false;
  // std::from_chars accepts no leading plus, so the sign is taken off here and applied at the end.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  return s;
}

}  // namespace

std::int32_t IntegerOf(std::string_view text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so `value` stays below 22 thousand million and cannot overflow 64
    // bits.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      // A negative number may be one larger in magnitude: 2147483648, negated below, is exactly
      // INT32_MIN.
      value = std::numeric_limits<std::int32_t>::max() + std::int64_t{negative};
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

float FormTextToFloat(const Text& text) {
  bool negative = false;
  std::string_view s = SkipBlanksAndPlus(text, negative);
  float value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec == std::errc::invalid_argument) return 0;
  if (result.ec == std::errc::result_out_of_range) value = 0;
  return negative ? -value : value;
}

Text FormatFloat6g(float value) {
  // Six significant digits of a finite float need at most 12 characters, as in "-1.23457e-05".
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 6);
  return Text(buffer, result.ptr);
}

}  // namespace pm
