/*
 * Encodes text for URLs, tests it for keywords, cuts out pieces between markers and replaces lists
 * of texts. The functions keep no state; a walk through a text lives in the caller's `start` and
 * `guard`, which TextBetween reads and moves forward. TextBetween converts the markers, lets
 * FindForward or FindBackward fill a Piece with byte offsets, and only then cuts the text.
 * Searches and list splitting rest on the platform's text helpers, so offsets count bytes while
 * matches respect double-byte characters.
 */
#include "text/text_codec.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/charset.h"
#include "platform/gbtext.h"

namespace pm::TextCodec {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsUnreserved(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case '!':
    case '(':
    case ')':
    case '-':
    case '.':
    case '*':
    case '_': return true;
    default: return false;
  }
}

// Character-aware replacement of every `from` by `to`.
Text ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase) {
  // With an empty `from`, `pos` would not move past a hit and the loop could run forever.
  if (from.empty()) return Text(text);
  Text out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = ignoreCase ? FindNoCase(text, from, pos) : FindChars(text, from, pos);
    if (hit == npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    // Hits never overlap: replacing "aa" in "aaa" changes the first two letters and keeps the
    // third.
    pos = hit + from.size();
  }
  out.append(text, pos, npos);
  return out;
}

Text QuotesFromApostrophes(const Text& marker) { return ReplaceAll(marker, "''", "\"", false); }

Text WithoutQuotes(const Text& marker) { return ReplaceAll(marker, "\"", "", false); }

// First character boundary at or after `pos`.
std::size_t BoundaryAtOrAfter(std::string_view text, std::size_t pos) {
  // Walks from the beginning, because a byte taken alone does not tell whether it is the second
  // half of a character. With a two-byte character at offset 4, `pos` 5 gives 6.
  std::size_t i = 0;
  while (i < pos && i < text.size()) i += CharLength(text, i);
  return i;
}

struct Piece {
  std::size_t begin = 0, end = 0;  // the text between the markers
  std::size_t rightStart = 0, rightEnd = 0;
};

bool FindForward(std::string_view text, const Text& left, const Text& right, std::size_t start, Piece& piece) {
  std::size_t leftEnd;
  if (left.empty()) {
    if (start >= text.size()) return false;
    leftEnd = start;
  } else {
    std::size_t l = FindNoCase(text, left, start);
    if (l == npos) return false;
    leftEnd = l + left.size();
  }
  std::size_t r = right.empty() ? text.size() : FindNoCase(text, right, leftEnd);
  if (r == npos) return false;
  piece = {leftEnd, r, r, r + right.size()};
  return true;
}

// The right marker is fixed first, so the nearest left marker wins: in "<<x>" with "<" and ">" the
// piece is "x", where FindForward gives "<x".
bool FindBackward(std::string_view text, const Text& left, const Text& right, std::size_t start, std::size_t guard,
                  Piece& piece) {
  std::size_t r;
  if (right.empty()) {
    if (start > text.size()) return false;
    r = text.size();
  } else {
    r = FindNoCase(text, right, start);
    if (r == npos) return false;
  }
  std::size_t leftEnd;
  if (left.empty()) {
    if (guard > r) return false;
    leftEnd = BoundaryAtOrAfter(text, guard);
    if (leftEnd > r) return false;
  } else {
    // Keeps the unsigned subtraction below from wrapping. With `r` 10 and a three-byte left
    // marker, the marker can start at 7 at the latest.
    if (r < left.size()) return false;
    // The left marker must end at or before the right one starts.
    std::size_t l = RFindNoCase(text.substr(0, r), left, r - left.size() + 1);
    if (l == npos || l < guard) return false;
    leftEnd = l + left.size();
  }
  piece = {leftEnd, r, r, r + right.size()};
  return true;
}

}  // namespace

Text PercentEncode(const Text& text, bool asUtf8) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string bytes = asUtf8 ? GbkToUtf8(text) : text;
  Text out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // Byte C4 hex picks digits 12 and 4, giving "%C4"; the unsigned `c` keeps both indexes
      // within 0 to 15.
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string GbkToUtf8(const Text& text) { return GbToUtf8(text); }

bool ContainsKeywords(const Text& text, const Text& keywordList, KeywordMode mode, Text* found) {
  if (found) found->clear();
  bool anyKeyword = false;
  for (const Text& item : Split(keywordList, "|")) {
    if (item.empty()) continue;
    anyKeyword = true;
    Text keyword = QuotesFromApostrophes(item);
    bool present = FindNoCase(text, keyword) != npos;
    if (mode == KeywordMode::Any && present) {
      // The caller gets the keyword with its quotes converted, not as spelled in the list.
      if (found) *found = keyword;
      return true;
    }
    if (mode == KeywordMode::All && !present) return false;
  }
  // Any mode arrives here only without a hit; a list such as "||" leaves `anyKeyword` false and
  // fails in All mode too.
  return mode == KeywordMode::All && anyKeyword;
}

Text TextBetween(const Text& text, const Text& left, const Text& right, int& start, Direction direction, int* guard) {
  if (start == -2) return Text();
  auto fail = [&start] {
    start = -2;
    return Text();
  };
  // Offsets go back to the caller as int, so a longer text is refused before any cast could
  // overflow.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return fail();
  std::size_t from = BoundaryAtOrAfter(text, start < 0 ? 0 : static_cast<std::size_t>(start));
  std::size_t limit = guard && *guard > 0 ? static_cast<std::size_t>(*guard) : 0;

  const Text l = QuotesFromApostrophes(left), r = QuotesFromApostrophes(right);
  auto find = [&](const Text& lm, const Text& rm, Piece& piece) {
    return direction == Direction::Forward ? FindForward(text, lm, rm, from, piece)
                                           : FindBackward(text, lm, rm, from, limit, piece);
  };
  Piece piece;
  bool ok = find(l, r, piece);
  if (!ok) {
    const Text l2 = WithoutQuotes(l), r2 = WithoutQuotes(r);
    bool changed = l2 != l || r2 != r;
    // Left id=" with right "> may be retried as id= and >, but a right marker of a lone quote
    // would become empty, which rules the retry out.
    bool emptied = (!l.empty() && l2.empty()) || (!r.empty() && r2.empty());
    if (changed && !emptied) ok = find(l2, r2, piece);
  }
  if (!ok) return fail();
  // For "<b>x</b>" with markers "<b>" and "</b>" the piece runs from 3 to 4 and `start` becomes 8.
  start = static_cast<int>(piece.rightEnd);
  if (direction == Direction::Backward && guard) *guard = static_cast<int>(piece.rightEnd);
  return text.substr(piece.begin, piece.end - piece.begin);
}

Text ReplaceEach(const Text& text, const Text& findList, const Text& replaceList, bool ignoreCase) {
  const TextList finds = Split(findList, "|");
  TextList replacements = replaceList.empty() ? TextList() : Split(replaceList, "|");
  // A find text without a partner is deleted; taking the larger size means surplus replacements
  // are merely ignored.
  replacements.resize(std::max(replacements.size(), finds.size()));
  Text current = text;
  for (std::size_t i = 0; i < finds.size(); ++i) {
    if (finds[i].empty()) continue;
    // Order matters: finds "a|b" with replacements "b|c" turn "a" into "c".
    current = ReplaceAll(current, finds[i], replacements[i], ignoreCase);
  }
  return current;
}

}  // namespace pm::TextCodec
