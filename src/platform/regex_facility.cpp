#include "platform/regex_facility.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/charset.h"
#include "platform/gbtext.h"

namespace pm {

struct RegexFacility::Compiled {
  pcre2_code* code = nullptr;
  bool global = true;
  ~Compiled() { pcre2_code_free(code); }
};

namespace {

using CodePtr = const pcre2_code*;

struct MatchData {
  explicit MatchData(CodePtr code) : md(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~MatchData() { pcre2_match_data_free(md); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* md;
};

std::size_t Utf8SeqLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  return 2;
}

// One match attempt at or after `from`; false on no match or on any engine
// error (a match or depth limit hit counts as no match).
bool MatchFrom(CodePtr code, const std::string& subject, std::size_t from, pcre2_match_data* md) {
  auto run = [&](uint32_t options) {
    return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                       options | PCRE2_NO_UTF_CHECK, md, nullptr);
  };
  int rc = run(0);
  // The JIT's default stack is small; the interpreter has its own, larger limit.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = run(PCRE2_NO_JIT);
  return rc >= 0;
}

// Where the search goes on after a match [start, end): ECMAScript steps one
// character past an empty match instead of retrying at the same place.
std::size_t NextStart(const std::string& utf8, std::size_t start, std::size_t end) {
  if (end > start) return end;
  if (start >= utf8.size()) return utf8.size() + 1;
  return start + Utf8SeqLength(static_cast<unsigned char>(utf8[start]));
}

// Maps every UTF-8 offset of the converted subject to the GB18030 offset of
// the character it belongs to, so results are cut from the original bytes.
class OffsetMap {
 public:
  OffsetMap(const Text& gb, const std::string& utf8) : gbAt_(utf8.size() + 1, 0) {
    if (!WalkTogether(gb, utf8)) PerCharacter(gb, utf8);
    gbAt_[utf8.size()] = gb.size();
  }
  std::size_t operator[](std::size_t u) const { return gbAt_[u]; }

 private:
  // The usual case: every GB18030 character converted to one code point and
  // every invalid byte to one U+FFFD.
  bool WalkTogether(const Text& gb, const std::string& utf8) {
    std::size_t g = 0, u = 0;
    while (g < gb.size()) {
      if (u >= utf8.size()) return false;
      std::size_t glen = CharLength(gb, g);
      unsigned char gc = static_cast<unsigned char>(gb[g]);
      std::size_t ulen = Utf8SeqLength(static_cast<unsigned char>(utf8[u]));
      if (u + ulen > utf8.size()) return false;
      if (glen == 1 && gc < 0x80) {
        if (utf8[u] != gb[g]) return false;
      } else if (glen == 1) {
        if (utf8.compare(u, 3, "\xEF\xBF\xBD") != 0) return false;
      } else if (ulen == 1) {
        return false;
      }
      for (std::size_t k = 0; k < ulen; ++k) gbAt_[u + k] = g;
      g += glen;
      u += ulen;
    }
    return u == utf8.size();
  }

  // Fallback for input the converter splits differently: convert character by
  // character and recompute the subject from the pieces.
  void PerCharacter(const Text& gb, const std::string& utf8) {
    std::string rebuilt;
    std::vector<std::size_t> at;
    for (std::size_t g = 0; g < gb.size();) {
      std::size_t glen = CharLength(gb, g);
      std::string piece = GbToUtf8(std::string_view(gb).substr(g, glen));
      at.insert(at.end(), piece.size(), g);
      rebuilt += piece;
      g += glen;
    }
    if (rebuilt == utf8) {
      std::copy(at.begin(), at.end(), gbAt_.begin());
    } else {
      // Cannot happen with a deterministic converter; stay safe regardless.
      for (std::size_t u = 0; u < utf8.size(); ++u) gbAt_[u] = std::min(u, gb.size());
    }
  }

  std::vector<std::size_t> gbAt_;
};

// Appends the replacement with its $ references expanded (ECMAScript rules).
void AppendReplacement(Text& out, const Text& replacement, const Text& subject, const OffsetMap& map,
                       const PCRE2_SIZE* ov, uint32_t pairs) {
  auto group = [&](uint32_t n, Text& dst) {
    if (n >= pairs || ov[2 * n] == PCRE2_UNSET) return;
    std::size_t b = map[ov[2 * n]], e = map[ov[2 * n + 1]];
    if (e > b) dst.append(subject, b, e - b);
  };
  uint32_t groups = pairs - 1;
  for (std::size_t i = 0; i < replacement.size();) {
    std::size_t len = CharLength(replacement, i);
    if (len != 1 || replacement[i] != '$' || i + 1 >= replacement.size()) {
      out.append(replacement, i, len);
      i += len;
      continue;
    }
    char c = replacement[i + 1];
    if (c == '$') {
      out += '$';
      i += 2;
    } else if (c == '&') {
      group(0, out);
      i += 2;
    } else if (c == '`') {
      out.append(subject, 0, map[ov[0]]);
      i += 2;
    } else if (c == '\'') {
      std::size_t e = map[ov[1]];
      out.append(subject, e, Text::npos);
      i += 2;
    } else if (c >= '0' && c <= '9') {
      uint32_t one = static_cast<uint32_t>(c - '0');
      char d = i + 2 < replacement.size() ? replacement[i + 2] : '\0';
      if (d >= '0' && d <= '9' && one * 10 + static_cast<uint32_t>(d - '0') >= 1 &&
          one * 10 + static_cast<uint32_t>(d - '0') <= groups) {
        group(one * 10 + static_cast<uint32_t>(d - '0'), out);
        i += 3;
      } else if (one >= 1 && one <= groups) {
        group(one, out);
        i += 2;
      } else {
        out += '$';
        i += 1;
      }
    } else {
      out += '$';
      i += 1;
    }
  }
}

}  // namespace

RegexFacility::RegexFacility() = default;
RegexFacility::~RegexFacility() = default;
RegexFacility::RegexFacility(const RegexFacility&) = default;
RegexFacility& RegexFacility::operator=(const RegexFacility&) = default;
RegexFacility::RegexFacility(RegexFacility&&) noexcept = default;
RegexFacility& RegexFacility::operator=(RegexFacility&&) noexcept = default;

Text RegexFacility::WildcardToPattern(const Text& wildcard) {
  // Character-wise, so a trail byte that happens to be '\\', '[' etc. is left
  // alone; the order of the original escaping (backslash first) then does not
  // matter because each character is looked at once.
  static const std::string_view kEscaped = "\\^$+.{}[]=()-\"";
  Text out;
  out.reserve(wildcard.size() * 2);
  for (std::size_t i = 0; i < wildcard.size();) {
    std::size_t len = CharLength(wildcard, i);
    char c = wildcard[i];
    if (len == 1 && kEscaped.find(c) != std::string_view::npos) {
      out += '\\';
      out += c;
    } else if (len == 1 && (c == '*' || c == '?')) {
      out += '.';
      out += c;
    } else {
      out.append(wildcard, i, len);
    }
    i += len;
  }
  return out;
}

bool RegexFacility::Create(const Text& pattern, bool ignoreCase, bool multiline, bool global) {
  compiled_.reset();
  std::string utf8 = GbToUtf8(pattern);
  uint32_t options = PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
  if (ignoreCase) options |= PCRE2_CASELESS;
  if (multiline) options |= PCRE2_MULTILINE;
  // ECMAScript: $ without multiline matches only at the very end.
  else options |= PCRE2_DOLLAR_ENDONLY;

  pcre2_compile_context* ctx = pcre2_compile_context_create(nullptr);
  if (ctx == nullptr) return false;
  pcre2_set_newline(ctx, PCRE2_NEWLINE_ANYCRLF);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), options, &error, &errorOffset, ctx);
  pcre2_compile_context_free(ctx);
  if (code == nullptr) return false;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when unavailable

  auto compiled = std::make_shared<Compiled>();
  compiled->code = code;
  compiled->global = global;
  compiled_ = std::move(compiled);
  return true;
}

bool RegexFacility::IsCreated() const { return compiled_ != nullptr; }

int RegexFacility::Execute(const Text& subject) const {
  if (!compiled_) return 0;
  std::string utf8 = GbToUtf8(subject);
  MatchData data(compiled_->code);
  // Matching skips the engine's own UTF check, so make sure once here.
  if (data.md == nullptr || !IsValidUtf8(utf8)) return 0;
  int count = 0;
  for (std::size_t from = 0; from <= utf8.size();) {
    if (!MatchFrom(compiled_->code, utf8, from, data.md)) break;
    ++count;
    if (!compiled_->global || count == INT_MAX) break;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.md);
    from = NextStart(utf8, ov[0], ov[1]);
  }
  return count;
}

Text RegexFacility::Replace(const Text& subject, const Text& replacement) const {
  if (!compiled_) return subject;
  std::string utf8 = GbToUtf8(subject);
  MatchData data(compiled_->code);
  if (data.md == nullptr || !IsValidUtf8(utf8)) return subject;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.md);
  uint32_t pairs = pcre2_get_ovector_count(data.md);

  if (!MatchFrom(compiled_->code, utf8, 0, data.md)) return subject;
  OffsetMap map(subject, utf8);
  Text out;
  out.reserve(subject.size());
  std::size_t copied = 0;  // GB18030 offset up to which the subject is in `out`
  for (;;) {
    std::size_t b = map[ov[0]], e = map[ov[1]];
    // \K can put the start after the end; treat such a match as empty.
    if (e < b) e = b;
    if (b >= copied) {
      out.append(subject, copied, b - copied);
      AppendReplacement(out, replacement, subject, map, ov, pairs);
      copied = e;
    }
    if (!compiled_->global) break;
    std::size_t from = NextStart(utf8, ov[0], ov[1]);
    if (from > utf8.size() || !MatchFrom(compiled_->code, utf8, from, data.md)) break;
  }
  out.append(subject, copied, Text::npos);
  return out;
}

}  // namespace pm
