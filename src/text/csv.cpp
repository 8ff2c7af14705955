/*
 * Builds CSV rows by passing each field through Field, which first defuses formula starts and then
 * quotes.
 */
#include "text/csv.h"

#include <charconv>

namespace pm {
namespace {

// The whole field must parse. from_chars takes no leading plus, so "-5" is a number but "+5" is
// not.
bool IsNumber(std::string_view field) {
  double value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size();
}

std::string Field(std::string_view field) {
  std::string out;
  const bool formula =
      !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos && !IsNumber(field);
  // Added before quoting, so it lands inside the quotes: =A1,B1 becomes "'=A1,B1".
  if (formula) out += '\'';
  out += field;
  if (out.find_first_of(",\"\r\n") == std::string::npos) return out;
  std::string quoted = "\"";
  for (char c : out) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += Field(fields[i]);
  }
  return row + "\r\n";
}

}  // namespace pm
