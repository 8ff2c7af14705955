/*
 * Keeps the time points in a file, one line each with text, number and tick mark, and turns a
 * point's text into a second of the day. Parsing does not check the times: a text that is no time
 * stays in the list and is written out again. It is turned down only by ReadTimeOfDay, whose empty
 * result makes the due-point search pass over it.
 */
#include "scheduler/time_points.h"

#include <charconv>

#include "platform/filesystem.h"
#include "platform/gbtext.h"

namespace pm {
namespace {

const Text& Separator() {
  static const Text sep = "||";
  return sep;
}

const Text& TickedMark() {
  static const Text mark = Gb("真");
  return mark;
}

const Text& UntickedMark() {
  static const Text mark = Gb("假");
  return mark;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One or two digits at `pos`, up to `limit`; advances `pos`.
std::optional<int> ReadField(std::string_view text, std::size_t& pos, int limit) {
  int value = 0;
  std::size_t digits = 0;
  // A third digit is read only to make the field fail below; stopping there also keeps `value`
  // from overflowing on a long row of digits.
  while (pos < text.size() && IsDigit(text[pos]) && digits < 3) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || digits > 2 || value > limit) return std::nullopt;
  return value;
}

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

int ReadValue(std::string_view field) {
  int value = 0;
  const char* end = field.data() + field.size();
  auto [stop, error] = std::from_chars(field.data(), end, value);
  // The number must fill the whole field: "12a", an empty field and a number too large for an int
  // all give 0.
  return error == std::errc() && stop == end ? value : 0;
}

}  // namespace

// Seconds may be left out and a field may have one digit: "8:5" is 08:05:00, (8 * 60 + 5) * 60 =
// 29100. Blanks around the text are ignored, but anything else after the last field, such as the
// colon in "8:30:", gives nothing.
std::optional<int> ReadTimeOfDay(std::string_view text) {
  text = TrimBlanks(text);
  std::size_t pos = 0;
  const std::optional<int> hours = ReadField(text, pos, 23);
  if (!hours || pos >= text.size() || text[pos] != ':') return std::nullopt;
  ++pos;
  const std::optional<int> minutes = ReadField(text, pos, 59);
  if (!minutes) return std::nullopt;
  int seconds = 0;
  if (pos < text.size()) {
    if (text[pos] != ':') return std::nullopt;
    ++pos;
    const std::optional<int> s = ReadField(text, pos, 59);
    if (!s || pos != text.size()) return std::nullopt;
    seconds = *s;
  }
  return (*hours * 60 + *minutes) * 60 + seconds;
}

std::string FormatTimePoints(const TimePointList& points) {
  std::string bytes;
  for (const TimePoint& p : points) {
    bytes += p.text;
    bytes += Separator();
    bytes += std::to_string(p.value);
    bytes += Separator();
    bytes += p.ticked ? TickedMark() : UntickedMark();
    bytes += "\r\n";
  }
  return bytes;
}

TimePointList ParseTimePoints(std::string_view bytes) {
  TimePointList points;
  // CR and LF are never part of a double-byte character, so a byte split is safe here.
  std::size_t start = 0;
  // `start` ends up past the size once the last line is taken, with or without a line end. Bytes
  // that end in a line end give one more, empty line, which is skipped.
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (line.empty()) continue;
    // "|" can be the second byte of a double-byte character: split by characters.
    const TextList fields = Split(line, Separator());
    TimePoint p;
    p.text = fields[0];
    p.value = fields.size() > 1 ? ReadValue(fields[1]) : 0;
    // Only the exact unticked mark clears the tick. A line holding just "08:30" gives a ticked
    // point with the number 0.
    p.ticked = !(fields.size() > 2 && fields[2] == UntickedMark());
    points.push_back(std::move(p));
  }
  return points;
}

Text TimePointsFileName() {
  static const Text name = Gb("时间点.计划任务");
  return name;
}

Text TimePointsPath(const Text& programDirectory) { return fs::JoinPath(programDirectory, TimePointsFileName()); }

// A file that cannot be read gives an empty list, the same as an empty file, so the caller cannot
// tell the two apart.
TimePointList ReadTimePointsFile(const Text& programDirectory) {
  std::string bytes;
  if (!fs::ReadFile(TimePointsPath(programDirectory), bytes)) return {};
  return ParseTimePoints(bytes);
}

bool WriteTimePointsFile(const Text& programDirectory, const TimePointList& points) {
  return fs::WriteFileAtomic(TimePointsPath(programDirectory), FormatTimePoints(points));
}

}  // namespace pm
