#include "text/html_tag_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/gbtext.h"
#include "platform/regex_facility.h"

namespace pm {
namespace {

constexpr std::size_t npos = std::string_view::npos;

inline bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// CharLength of platform/gbtext.h, inlined for the per-character walks over
// whole pages below.
inline std::size_t GbCharLength(const unsigned char* p, std::size_t n, std::size_t i) {
  unsigned char c = p[i];
  if (c < 0x81 || c == 0xFF || i + 1 >= n) return 1;
  unsigned char c2 = p[i + 1];
  if (c2 >= 0x30 && c2 <= 0x39)
    return (i + 3 < n && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE && p[i + 3] >= 0x30 && p[i + 3] <= 0x39) ? 4 : 1;
  return (c2 >= 0x40 && c2 <= 0xFE && c2 != 0x7F) ? 2 : 1;
}

// True when all eight bytes lie in 0x81-0xFE: at a character boundary they
// are four double-byte characters, and the boundary holds after them.
inline bool FourDoubleByteChars(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  auto hasZero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
  return (w & kHigh) == kHigh && !hasZero(w ^ kHigh) && !hasZero(~w);
}

// ToLowerAscii of platform/gbtext.h done in place (ASCII letters lowered,
// double-byte characters untouched), eight bytes at a time where it can.
void LowerInPlace(Text& text) {
  auto* p = reinterpret_cast<unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        // For bytes below 0x80: bit 7 of (b + 0x3F) is set from 'A' up, bit 7
        // of (b + 0x25) from '[' up; their difference marks exactly 'A'..'Z'.
        std::uint64_t upper = ((w + 0x3F3F3F3F3F3F3F3Full) ^ (w + 0x2525252525252525ull)) & 0x8080808080808080ull;
        w |= upper >> 2;
        std::memcpy(p + i, &w, 8);
      } else if (!FourDoubleByteChars(w)) {
        break;
      }
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      if (p[i] >= 'A' && p[i] <= 'Z') p[i] = static_cast<unsigned char>(p[i] + 32);
      ++i;
    } else {
      i += GbCharLength(p, n, i);
    }
  }
}

// Next occurrence of a needle at or after a position, remembering the last
// answer: the scans below ask with positions that only grow, so every needle
// costs one pass over the text however many tags overlap.
class NextFinder {
 public:
  NextFinder(std::string_view hay, std::string needle) : hay_(hay), needle_(std::move(needle)) {}
  std::size_t Next(std::size_t pos) {
    if (!valid_ || pos < from_ || (found_ != npos && pos > found_)) {
      from_ = pos;
      found_ = hay_.find(needle_, pos);
      valid_ = true;
    }
    return found_;
  }
  std::size_t size() const { return needle_.size(); }

 private:
  std::string_view hay_;
  std::string needle_;
  std::size_t from_ = 0, found_ = npos;
  bool valid_ = false;
};

// Where each element of one tag name ends. An element ends at the first
// closing tag after its start tag at which the openings met since its start
// equal the closings met since its start tag. With O(p) and C(p) the numbers
// of openings and closings before p, that is the first closing c after the
// start tag with O(c) - C(c) == O(s+1) - C(t+1). O(c) - C(c) falls by at most
// one from one closing to the next and starts at or above that target, so the
// first closing at or below it is the one; a sparse table of minima finds it
// in logarithmic time, so deep nesting stays linear overall.
class EndTable {
 public:
  // `opens`: positions of "<" + name not followed by an ASCII letter or digit;
  // `closes`: positions of "</" + name + ">"; both in ascending order.
  EndTable(std::vector<std::size_t> opens, std::vector<std::size_t> closes, std::size_t closeLength)
      : opens_(std::move(opens)), closes_(std::move(closes)), closeLength_(closeLength) {
    const std::size_t m = closes_.size();
    if (m == 0) return;
    std::vector<long> level(m);
    std::size_t o = 0;
    for (std::size_t j = 0; j < m; ++j) {
      while (o < opens_.size() && opens_[o] < closes_[j]) ++o;
      level[j] = static_cast<long>(o) - static_cast<long>(j);
    }
    mins_.push_back(std::move(level));
    for (std::size_t width = 1; width * 2 <= m; width *= 2) {
      const std::vector<long>& prev = mins_.back();
      std::vector<long> next(m - width * 2 + 1);
      for (std::size_t j = 0; j < next.size(); ++j) next[j] = std::min(prev[j], prev[j + width]);
      mins_.push_back(std::move(next));
    }
  }

  // The end (one past the closing tag) of the element whose start tag spans
  // [start, tagEnd]; npos when no closing tag qualifies.
  std::size_t EndOf(std::size_t start, std::size_t tagEnd) const {
    const std::size_t m = closes_.size();
    std::size_t j0 =
        static_cast<std::size_t>(std::lower_bound(closes_.begin(), closes_.end(), tagEnd + 1) - closes_.begin());
    if (j0 >= m) return npos;
    long opensBefore = static_cast<long>(std::upper_bound(opens_.begin(), opens_.end(), start) - opens_.begin());
    long target = opensBefore - static_cast<long>(j0);
    std::size_t pos = j0;
    for (std::size_t k = mins_.size(); k-- > 0;) {
      std::size_t width = std::size_t{1} << k;
      if (pos + width <= m && mins_[k][pos] > target) pos += width;
    }
    if (pos >= m || mins_[0][pos] != target) return npos;
    return closes_[pos] + closeLength_;
  }

  std::size_t closeLength() const { return closeLength_; }

 private:
  std::vector<std::size_t> opens_, closes_;
  std::vector<std::vector<long>> mins_;
  std::size_t closeLength_ = 0;
};

// One attribute condition with its markers.
struct Condition {
  Condition(std::string_view copy, const std::string& lowerName, Text wanted)
      : wantedLower(ToLowerAscii(wanted)),
        withValue(!wanted.empty()),
        bare(copy, " " + lowerName + "="),
        doubleQuoted(copy, " " + lowerName + "=\""),
        singleQuoted(copy, " " + lowerName + "='"),
        quote(copy, "\""),
        apostrophe(copy, "'"),
        space(copy, " ") {}
  Text wantedLower;
  bool withValue;
  NextFinder bare, doubleQuoted, singleQuoted, quote, apostrophe, space;
};

// The state of one search over one search copy.
// Characters that end a tag name taken from a start tag.
inline bool EndsName(char c) { return IsBlank(c) || c == '/' || c == '>' || c == '<'; }

// Every "<" and "</...>" of a page indexed by the name that follows, so that a
// search over every tag finds the openings and closings of each name it meets
// without a pass over the page per name. Names end at EndsName characters.
class TagIndex {
 public:
  explicit TagIndex(std::string_view copy) {
    for (std::size_t p = copy.find('<'); p != npos; p = copy.find('<', p + 1)) {
      std::size_t e = p + 1;
      while (e < copy.size() && !EndsName(copy[e])) ++e;
      opens_.emplace_back(copy.substr(p + 1, e - p - 1), p);
      if (p + 1 < copy.size() && copy[p + 1] == '/') {
        e = p + 2;
        while (e < copy.size() && !EndsName(copy[e])) ++e;
        if (e < copy.size() && copy[e] == '>') closes_[copy.substr(p + 2, e - p - 2)].push_back(p);
      }
    }
    std::sort(opens_.begin(), opens_.end());
  }

  // The table of `name`, which holds no EndsName character.
  std::unique_ptr<EndTable> TableFor(const std::string& name) const {
    // An opening of the name is a "<" whose following name starts with it
    // and goes on, if at all, with something other than a letter or digit.
    std::vector<std::size_t> opens;
    for (auto it = std::lower_bound(opens_.begin(), opens_.end(), std::pair<std::string_view, std::size_t>(name, 0));
         it != opens_.end() && it->first.substr(0, name.size()) == name; ++it) {
      if (it->first.size() == name.size() || !IsAsciiAlnum(it->first[name.size()])) opens.push_back(it->second);
    }
    std::sort(opens.begin(), opens.end());
    auto closes = closes_.find(name);
    return std::make_unique<EndTable>(
        std::move(opens), closes == closes_.end() ? std::vector<std::size_t>() : closes->second, name.size() + 3);
  }

 private:
  std::vector<std::pair<std::string_view, std::size_t>> opens_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> closes_;
};

// The openings and closings of a name given by the caller, which may hold
// any character: found by a plain pass over the page.
std::unique_ptr<EndTable> ScanTable(std::string_view copy, const std::string& name) {
  const std::string open = "<" + name, close = "</" + name + ">";
  std::vector<std::size_t> opens, closes;
  for (std::size_t p = copy.find(open); p != npos; p = copy.find(open, p + 1)) {
    std::size_t after = p + open.size();
    if (after >= copy.size() || !IsAsciiAlnum(copy[after])) opens.push_back(p);
  }
  for (std::size_t p = copy.find(close); p != npos; p = copy.find(close, p + 1)) closes.push_back(p);
  return std::make_unique<EndTable>(std::move(opens), std::move(closes), close.size());
}

struct Search {
  std::string_view copy;
  std::map<std::string, std::unique_ptr<EndTable>> tables;
  std::unique_ptr<TagIndex> index;  // built for searches over every tag

  const EndTable& TableFor(const std::string& name, bool fromStartTag) {
    auto& slot = tables[name];
    if (!slot) {
      if (fromStartTag) {
        if (!index) index = std::make_unique<TagIndex>(copy);
        slot = index->TableFor(name);
      } else {
        slot = ScanTable(copy, name);
      }
    }
    return *slot;
  }

  // Whether [b, e) of the search copy, trimmed, is the wanted (lowered) value.
  bool ValueIs(std::size_t b, std::size_t e, const Text& wantedLower) const {
    while (b < e && IsBlank(copy[b])) ++b;
    while (e > b && IsBlank(copy[e - 1])) --e;
    return e - b == wantedLower.size() && copy.compare(b, e - b, wantedLower) == 0;
  }

  // The condition on the start tag [s, gt]. Markers begin with a space, which
  // is never part of a double-byte character, so bytewise hits in the search
  // copy are the hits a character-aware search of the tag would give.
  bool Holds(Condition& c, std::size_t s, std::size_t gt) {
    auto within = [&](NextFinder& f) {
      std::size_t p = f.Next(s);
      return (p != npos && p + f.size() <= gt) ? p + f.size() : npos;
    };
    std::size_t valueStart = within(c.bare);
    if (!c.withValue) return valueStart != npos;
    if (valueStart == npos) return false;  // every candidate starts after " name="
    for (auto [opener, closer] : {std::pair{&c.doubleQuoted, &c.quote}, std::pair{&c.singleQuoted, &c.apostrophe}}) {
      std::size_t vs = within(*opener);
      if (vs == npos) continue;
      std::size_t r = closer->Next(vs);
      if (r != npos && r <= gt && ValueIs(vs, r, c.wantedLower)) return true;
    }
    std::size_t r = c.space.Next(valueStart);
    if (r != npos && r <= gt && ValueIs(valueStart, r, c.wantedLower)) return true;
    return ValueIs(valueStart, gt, c.wantedLower);
  }
};

}  // namespace

HtmlTagScanner::HtmlTagScanner() : equals_(std::make_unique<RegexFacility>()) {
  equals_->Create(Gb("[\\s　]{0,10}=[\\s　]{0,10}"), true, true, true);
}

HtmlTagScanner::~HtmlTagScanner() = default;

HtmlTagScanner::HtmlTagScanner(const HtmlTagScanner& other)
    : document_(other.document_),
      searchCopy_(other.searchCopy_),
      starts_(other.starts_),
      ends_(other.ends_),
      lastResult_(other.lastResult_),
      equals_(std::make_unique<RegexFacility>(*other.equals_)) {}

HtmlTagScanner& HtmlTagScanner::operator=(const HtmlTagScanner& other) {
  if (this != &other) {
    HtmlTagScanner copy(other);
    std::swap(document_, copy.document_);
    std::swap(searchCopy_, copy.searchCopy_);
    std::swap(starts_, copy.starts_);
    std::swap(ends_, copy.ends_);
    std::swap(lastResult_, copy.lastResult_);
    std::swap(equals_, copy.equals_);
  }
  return *this;
}

void HtmlTagScanner::Clear() {
  document_.clear();
  searchCopy_.clear();
  lastResult_.clear();
  singleCopy_.clear();
}

namespace {

struct Hit {
  std::size_t start, tagEnd, end;  // element [start, end); its start tag [start, tagEnd]
  std::size_t closeLength;         // 0 when the element is its start tag alone
};

// Goes through the elements of `tag` (lowered; empty: any) that meet a
// condition, in document order: `wanted` says whether to take one, and each
// taken one (with its end found) goes to `take`, until `take` returns false.
template <typename Wanted, typename Take>
void Scan(std::string_view copy, const std::string& tag, const TextList& names, const TextList& values, Search& search,
          Wanted wanted, Take take) {
  std::vector<Condition> conditions;
  conditions.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    conditions.emplace_back(copy, ToLowerAscii(names[i]), i < values.size() ? values[i] : Text());

  const std::string open = "<" + tag;
  NextFinder gtFinder(copy, ">");
  for (std::size_t s = copy.find(open); s != npos; s = copy.find(open, s + 1)) {
    std::size_t after = s + open.size();
    if (!tag.empty() && after < copy.size() && IsAsciiAlnum(copy[after])) continue;  // imgx, img2
    std::size_t gt = gtFinder.Next(s + 1);
    if (gt == npos) break;             // no later candidate has a ">" either
    if (copy[s + 1] == '/') continue;  // a closing tag
    if (!conditions.empty()) {
      bool any = false;
      for (Condition& c : conditions) {
        if (search.Holds(c, s, gt)) {
          any = true;
          break;
        }
      }
      if (!any) continue;
    }
    if (!wanted()) continue;
    Hit hit{s, gt, gt + 1, 0};
    std::string name = tag;
    if (name.empty()) {
      std::size_t e = s + 1;
      while (e < gt && !EndsName(copy[e])) ++e;
      name.assign(copy.substr(s + 1, e - s - 1));
    }
    bool selfClosing = gt >= s + 2 && copy[gt - 1] == '/';
    if (!selfClosing && !name.empty()) {
      const EndTable& table = search.TableFor(name, tag.empty());
      std::size_t end = table.EndOf(s, gt);
      if (end != npos) hit = Hit{s, gt, end, table.closeLength()};
    }
    if (!take(hit)) return;
  }
}

}  // namespace

void HtmlTagScanner::BeginRecording(std::string_view document) {
  if (document_ != document) {
    document_.assign(document);
    searchCopy_ = document_;
    LowerInPlace(searchCopy_);
  }
  starts_.clear();
  ends_.clear();
}

Text HtmlTagScanner::FindElement(std::string_view document, std::string_view tagName, const TextList& attributeNames,
                                 const TextList& attributeValues, int occurrence, bool inner) {
  if (occurrence == -1) {
    BeginRecording(document);
    return std::to_string(Record(tagName, attributeNames, attributeValues, inner));
  }
  // `document` may be the last result itself, so that is replaced only once
  // the search is done with the document.
  if (occurrence < -1) {
    lastResult_.clear();
    return lastResult_;
  }

  // A single search leaves the recorded document and matches alone; its
  // search copy reuses one buffer.
  singleCopy_.assign(document);
  LowerInPlace(singleCopy_);
  Search search{singleCopy_, {}};
  int seen = 0;
  bool found = false;
  Hit taken{};
  auto wanted = [&] { return occurrence == 0 || ++seen == occurrence; };
  Scan(singleCopy_, ToLowerAscii(tagName), attributeNames, attributeValues, search, wanted, [&](const Hit& hit) {
    taken = hit;
    found = true;
    return false;
  });
  if (!found) {
    lastResult_.clear();
    return lastResult_;
  }
  std::size_t b = taken.start, e = taken.end;
  if (inner) {
    b = taken.tagEnd + 1;
    e = taken.closeLength == 0 ? b : taken.end - taken.closeLength;
  }
  lastResult_ = NormaliseEquals(document.substr(b, e - b));
  return lastResult_;
}

int HtmlTagScanner::Record(std::string_view tagName, const TextList& attributeNames, const TextList& attributeValues,
                           bool inner) {
  Search search{searchCopy_, {}};
  auto every = [] { return true; };
  Scan(searchCopy_, ToLowerAscii(tagName), attributeNames, attributeValues, search, every, [&](const Hit& hit) {
    if (inner) {
      std::size_t b = hit.tagEnd + 1;
      starts_.push_back(b);
      ends_.push_back(hit.closeLength == 0 ? b : hit.end - hit.closeLength);
    } else {
      starts_.push_back(hit.start);
      ends_.push_back(hit.end);
    }
    return true;
  });
  return MatchCount();
}

int HtmlTagScanner::CountElements(std::string_view document, std::string_view tagNames, const TextList& attributeNames,
                                  const TextList& attributeValues) {
  BeginRecording(document);
  for (const Text& name : Split(tagNames, "|")) Record(name, attributeNames, attributeValues, false);
  return MatchCount();
}

Text HtmlTagScanner::ElementAt(int i) const {
  if (i < 1 || i > MatchCount()) return Text();
  std::size_t b = starts_[static_cast<std::size_t>(i) - 1], e = ends_[static_cast<std::size_t>(i) - 1];
  if (e > document_.size() || b > e) return Text();  // the document was cleared
  return NormaliseEquals(std::string_view(document_).substr(b, e - b));
}

Text HtmlTagScanner::GetAttribute(std::string_view element, std::string_view name) {
  const std::string prefixes[] = {" " + std::string(name), std::string(name)};
  for (const std::string& prefix : prefixes) {
    for (char q : {'"', '\''}) {
      const std::string marker = prefix + "=" + q;
      std::size_t p = FindNoCase(element, marker);
      if (p == npos) continue;
      std::size_t vs = p + marker.size();
      if (vs < element.size() && element[vs] == q) return Text();  // explicitly empty
      std::size_t r = element.find(q, vs);
      if (r == npos) continue;
      Text value = Trim(element.substr(vs, r - vs));
      if (!value.empty()) return value;
    }
    const std::string marker = prefix + "=";
    std::size_t p = FindNoCase(element, marker);
    if (p == npos) continue;
    std::size_t vs = p + marker.size();
    std::size_t r = std::min(element.find(' ', vs), element.find('>', vs));
    if (r == npos) continue;
    Text value = Trim(element.substr(vs, r - vs));
    if (!value.empty()) return value;
  }
  return Text();
}

Text HtmlTagScanner::NormaliseEquals(std::string_view text) const {
  if (text.find('=') == npos) return Text(text);
  // A match is made of "=" and blanks only, so it never crosses an ASCII
  // character that is neither. The text is cut there, and only the pieces
  // that hold an "=" beside something else go through the expression; every
  // non-ASCII character stays inside a piece, whatever the engine counts as
  // white space.
  // Bytes that may be part of a match: "=", ASCII white space (with the
  // separators 0x1C-0x1F some engines count) and every non-ASCII character.
  static const auto kMayBelong = [] {
    std::array<bool, 256> t{};
    for (int c : {0x3D, 0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F})
      t[static_cast<std::size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c) t[static_cast<std::size_t>(c)] = true;
    return t;
  }();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  Text out;
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && !kMayBelong[p[j]]) ++j;  // ASCII outside any match
    out.append(text, i, j - i);
    i = j;
    if (i >= n) break;
    bool hasEquals = false, hasOther = false;
    while (j < n && kMayBelong[p[j]]) {
      std::uint64_t w;
      if (j + 8 <= n && (std::memcpy(&w, p + j, 8), FourDoubleByteChars(w))) {
        hasOther = true;
        j += 8;
      } else if (p[j] == '=') {
        hasEquals = true;
        ++j;
      } else {
        hasOther = true;
        j += GbCharLength(p, n, j);  // a trail byte may be any ASCII byte
      }
    }
    j = std::min(j, n);
    if (hasEquals && hasOther) out += equals_->Replace(Text(text.substr(i, j - i)), "=");
    else out.append(text, i, j - i);
    i = j;
  }
  return out;
}

}  // namespace pm
