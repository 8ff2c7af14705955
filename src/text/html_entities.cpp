/*
 * Decodes character references in GB18030 text in two passes, named ones first and numeric ones
 * second. DecodeEntities works on a copy: ReplaceAll runs over it once per table entry, then
 * ReplaceNumeric walks it backwards, using ReadNumber for the value and CharacterFor for the
 * bytes. The order matters, because "&amp;#65;" must first become "&#65;" to end as "A".
 */
#include "text/html_entities.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/charset.h"

namespace pm {
namespace {

constexpr std::size_t npos = std::string::npos;

// In the order they are replaced; the replacements are UTF-8 here and GB18030
// once NamedReferences() has converted them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 40> kNamed = {{
    {"&amp;", "&"},    {"&ndash;", "–"},  {"&mdash;", "—"}, {"&ldquo;", "“"},  {"&rdquo;", "”"},  {"&nbsp;", " "},
    {"&lt;", "<"},     {"&gt;", ">"},     {"&quot;", "\""}, {"&times;", "×"},  {"&divide;", "÷"}, {"&middot;", "·"},
    {"&hellip;", "…"}, {"&lsquo;", "‘"},  {"&rsquo;", "’"}, {"&permil;", "‰"}, {"&prime;", "′"},  {"&Prime;", "″"},
    {"&larr;", "←"},   {"&uarr;", "↑"},   {"&rarr;", "→"},  {"&darr;", "↓"},   {"&radic;", "√"},  {"&prop;", "∝"},
    {"&infin;", "∞"},  {"&ang;", "∠"},    {"&and;", "∧"},   {"&or;", "∨"},     {"&cap;", "∩"},    {"&cup;", "∪"},
    {"&int;", "∫"},    {"&there4;", "∴"}, {"&sim;", "～"},  {"&asymp;", "≈"},  {"&ne;", "≠"},     {"&equiv;", "≡"},
    {"&le;", "≤"},     {"&ge;", "≥"},     {"&oplus;", "⊕"}, {"&perp;", "⊥"},
}};

// Converted once, on the first call, and shared afterwards; initialisation of a local static is
// thread-safe.
const std::array<std::pair<std::string_view, Text>, 40>& NamedReferences() {
  static const auto table = [] {
    std::array<std::pair<std::string_view, Text>, 40> t;
    for (std::size_t i = 0; i < kNamed.size(); ++i) t[i] = {kNamed[i].first, Utf8ToGb(kNamed[i].second)};
    return t;
  }();
  return table;
}

// '&', '#' and ';' never occur inside a GB18030 double- or four-byte
// character, so plain byte searches find only real ones.
void ReplaceAll(Text& text, std::string_view from, const Text& to) {
  // Each search resumes behind the last match in the source text, so one call never rescans its
  // own output: "&amp;amp;" ends as "&amp;". The name searched for must not be empty, or the loop
  // would not advance.
  std::size_t pos = text.find(from);
  if (pos == npos) return;
  Text out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (; pos != npos; pos = text.find(from, done)) {
    out.append(text, done, pos - done);
    out += to;
    done = pos + from.size();
  }
  out.append(text, done, npos);
  text.swap(out);
}

constexpr std::uint32_t kTooLarge = 0x110000;  // reading saturates here

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number that the leading digits of `digits` spell; 0 when there are none.
std::uint32_t ReadNumber(std::string_view digits, std::uint32_t base) {
  std::uint32_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    // HexDigit serves both bases; this test ends a decimal number at a letter, so "12ab" reads as
    // 12 in base 10.
    if (d < 0 || static_cast<std::uint32_t>(d) >= base) break;
    value = value * base + static_cast<std::uint32_t>(d);
    // Stopping here keeps the next multiplication far below the 32-bit limit, however many digits
    // follow.
    if (value >= kTooLarge) return kTooLarge;
  }
  return value;
}

// Builds the UTF-8 form by hand and converts it. For 0x2014 the bytes are E2, 80 and 94; the last
// one is added by the line shared by all multi-byte lengths.
Text CharacterFor(std::uint32_t cp) {
  if (cp == 0 || cp >= kTooLarge || (cp >= 0xD800 && cp <= 0xDFFF)) return "?";
  if (cp < 0x80) return Text(1, static_cast<char>(cp));
  std::string utf8;
  if (cp < 0x800) {
    utf8 += static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (cp >> 12));
    utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (cp >> 18));
    utf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  return Utf8ToGb(utf8);
}

void ReplaceNumeric(Text& text) {
  // Going backwards keeps earlier positions valid when a replacement changes the length, and an
  // earlier reference sees what a later one produced: "&#&#52;5;" becomes "&#45;" and then "-". At
  // position 0 the walk must end, since pos - 1 would wrap round and restart the search from the
  // end.
  for (std::size_t pos = text.rfind("&#"); pos != npos; pos = pos == 0 ? npos : text.rfind("&#", pos - 1)) {
    const std::size_t semicolon = text.find(';', pos + 2);
    if (semicolon == npos) continue;
    const std::string_view body = std::string_view(text).substr(pos + 2, semicolon - pos - 2);
    std::uint32_t cp = ReadNumber(body, 10);
    // For "x41" the decimal read gives 0, and "41" in base 16 gives 65, "A". An empty body skips
    // this step, as substr(1) would throw, and ends as "?".
    if (cp == 0 && !body.empty()) cp = ReadNumber(body.substr(1), 16);
    // body points into text, so it must not be used after this replacement.
    text.replace(pos, semicolon + 1 - pos, CharacterFor(cp));
  }
}

}  // namespace

Text DecodeEntities(const Text& text) {
  if (text.find('&') == npos) return text;
  Text out = text;
  for (const auto& [name, replacement] : NamedReferences()) ReplaceAll(out, name, replacement);
  ReplaceNumeric(out);
  return out;
}

}  // namespace pm
