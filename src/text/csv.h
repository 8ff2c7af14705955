#pragma once
// Comma-separated text for spreadsheet programs: UTF-8 with a byte-order mark
// at the start of the file (so they read the Chinese), CR LF between rows,
// fields in double quotes when they hold a comma, a quote or a line break.
//
// Texts from outside (a site's messages, labels) could start like a formula
// ("=HYPERLINK(...)"), which a spreadsheet would run: such a field gets a
// leading apostrophe; plain numbers, negative ones too, stay numbers.
#include <string>
#include <string_view>
#include <vector>

namespace pm {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One row, fields in UTF-8, ending in CR LF.
std::string CsvRow(const std::vector<std::string>& fields);

}  // namespace pm
