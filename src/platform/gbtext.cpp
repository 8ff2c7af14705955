/*
 * Walks GB18030 bytes one character at a time, so that a trail byte that looks like an ASCII
 * letter or separator is not taken for one. CharLength is the single step rule: the searches, the
 * case conversions, Split and CharCount advance by it from a position that must already be a
 * character start. A malformed byte counts as one character, so each walk moves forward and ends.
 */
#include "platform/gbtext.h"

namespace pm {
namespace {

// Plain char may be signed, where 0x81 would read as -127 and fail the range tests in CharLength.
inline unsigned char Byte(std::string_view t, std::size_t i) { return static_cast<unsigned char>(t[i]); }

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool MatchesAt(std::string_view text, std::size_t pos, std::string_view needle, bool noCase) {
  if (pos + needle.size() > text.size()) return false;
  for (std::size_t k = 0; k < needle.size(); ++k) {
    char a = text[pos + k], b = needle[k];
    if (noCase ? LowerAscii(a) != LowerAscii(b) : a != b) return false;
  }
  return true;
}

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from, bool noCase) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  // Stepping by whole characters skips trail bytes: in 0x81 0x41 0x41 a search for "A" goes from 0
  // to 2 and answers 2, not 1.
  for (std::size_t pos = from; pos + needle.size() <= text.size(); pos += CharLength(text, pos)) {
    if (MatchesAt(text, pos, needle, noCase)) return pos;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 1;
  unsigned char c = Byte(text, pos);
  if (c < 0x81 || c == 0xFF || pos + 1 >= text.size()) return 1;
  unsigned char c2 = Byte(text, pos + 1);
  // A digit as second byte can only belong to a four-byte character: 0x81 0x30 0x81 0x30 gives 4,
  // but cut after three bytes it gives 1.
  if (c2 >= 0x30 && c2 <= 0x39) {
    if (pos + 3 < text.size() && Byte(text, pos + 2) >= 0x81 && Byte(text, pos + 2) <= 0xFE &&
        Byte(text, pos + 3) >= 0x30 && Byte(text, pos + 3) <= 0x39)
      return 4;
    return 1;
  }
  if (c2 >= 0x40 && c2 <= 0xFE && c2 != 0x7F) return 2;
  return 1;
}

bool IsCharBoundary(std::string_view text, std::size_t pos) {
  std::size_t i = 0;
  while (i < pos) i += CharLength(text, i);
  return i == pos;
}

Text ToLowerAscii(std::string_view text) {
  Text out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t len = CharLength(out, i);
    if (len == 1) out[i] = LowerAscii(out[i]);
    i += len;
  }
  return out;
}

Text ToUpperAscii(std::string_view text) {
  Text out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t len = CharLength(out, i);
    if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    i += len;
  }
  return out;
}

Text Trim(std::string_view text) {
  // Blanks are ASCII and never trail bytes (trail bytes are 0x30 and up), so
  // the ends can be cut bytewise: a trail byte is never a blank.
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return Text(text.substr(b, e - b));
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  return Find(text, needle, from, true);
}

std::size_t FindChars(std::string_view text, std::string_view needle, std::size_t from) {
  return Find(text, needle, from, false);
}

std::size_t RFindNoCase(std::string_view text, std::string_view needle, std::size_t before) {
  std::size_t found = std::string_view::npos;
  // Character starts can only be found from the front, so this walks forward and keeps the latest
  // hit: "AB" in "abab" gives 2, and 0 when `before` is 2.
  for (std::size_t pos = 0; pos + needle.size() <= text.size() && pos < before; pos += CharLength(text, pos)) {
    if (MatchesAt(text, pos, needle, true)) found = pos;
  }
  return found;
}

TextList Split(std::string_view text, std::string_view sep) {
  TextList parts;
  // An empty separator would be found at `start` again and again, and the loop below would not
  // end.
  if (sep.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t hit = FindChars(text, sep, start);
    if (hit == std::string_view::npos) break;
    parts.emplace_back(text.substr(start, hit - start));
    start = hit + sep.size();
  }
  // "a,b," leaves `start` at 4, the end of the text, so a last empty piece is added.
  parts.emplace_back(text.substr(start));
  return parts;
}

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ++n;
  return n;
}

}  // namespace pm
