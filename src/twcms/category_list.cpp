#include "twcms/category_list.h"

#include <climits>
#include <string_view>
#include <unordered_map>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
#include "platform/gbtext.h"
#include "text/html_entities.h"
#include "text/html_tag_scanner.h"
#include "text/text_codec.h"

namespace pm {
namespace {

constexpr std::size_t npos = std::string_view::npos;

const Text& FullWidthSpace() {
  static const Text kSpace = Gb("\u3000");
  return kSpace;
}

// The option value as a whole number: an optional sign and the digits after
// it; 0 for anything else, an id out of range included.
int ReadId(std::string_view value) {
  std::size_t i = 0;
  const bool negative = !value.empty() && value[0] == '-';
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) ++i;
  long long id = 0;
  std::size_t digits = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, ++digits) {
    id = id * 10 + (value[i] - '0');
    if (id > INT_MAX) return 0;
  }
  if (digits == 0) return 0;
  return static_cast<int>(negative ? -id : id);
}

Text RemoveAll(const Text& text, std::string_view piece) {
  std::size_t hit = FindChars(text, piece);
  if (hit == npos) return text;
  Text out;
  std::size_t done = 0;
  for (; hit != npos; hit = FindChars(text, piece, done)) {
    out.append(text, done, hit - done);
    done = hit + piece.size();
  }
  out.append(text, done, npos);
  return out;
}

int CountFullWidthSpaces(const Text& text) {
  int count = 0;
  for (std::size_t hit = FindChars(text, FullWidthSpace()); hit != npos;
       hit = FindChars(text, FullWidthSpace(), hit + FullWidthSpace().size()))
    ++count;
  return count;
}

bool IsBlank(std::string_view c) { return c == " " || c == "\t" || c == "\r" || c == "\n" || c == FullWidthSpace(); }

// Trims half- and full-width spaces (and ASCII line breaks and tabs) at both ends.
Text TrimSpaces(const Text& text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(std::string_view(text).substr(begin, CharLength(text, begin))))
    begin += CharLength(text, begin);
  std::size_t end = begin;  // end of the last character that is not blank
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t len = CharLength(text, pos);
    if (!IsBlank(std::string_view(text).substr(pos, len))) end = pos + len;
    pos += len;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::vector<CategoryEntry> ParseCategoryOptions(const Text& page, const KeepReading& keepReading, bool* stopped) {
  static const Text kTreePrefix = Gb("|─");
  if (stopped != nullptr) *stopped = false;
  std::vector<CategoryEntry> entries;

  HtmlTagScanner scanner;
  const Text select = scanner.FindElement(page, "select", {"id", "name"}, {"cid", "cid"});
  if (select.empty()) return entries;
  const int options = scanner.CountElements(select, "option");
  entries.reserve(static_cast<std::size_t>(options));

  // lastAt[d]: the last entry of depth d so far. lessDeep: the entries that
  // are less deep than every entry after them, so after popping those at
  // least as deep as a new entry, its top is the nearest earlier entry that
  // is less deep.
  std::unordered_map<int, int> lastAt;
  std::vector<int> lessDeep;
  int previousDepth = 0;
  for (int i = 1; i <= options; ++i) {
    if (keepReading && !keepReading()) {
      if (stopped != nullptr) *stopped = true;
      break;
    }
    const Text option = scanner.ElementAt(i);
    CategoryEntry entry;
    entry.id = ReadId(HtmlTagScanner::GetAttribute(option, "value"));
    if (entry.id == 0) continue;

    int start = 0;
    const Text label = RemoveAll(DecodeEntities(TextCodec::TextBetween(option, ">", "<", start)), kTreePrefix);
    // Only the start tag says whether the option is disabled; a label that
    // happens to hold the word does not.
    const std::size_t tagEnd = option.find('>');
    entry.selectable = option.substr(0, tagEnd).find("disabled") == npos;
    entry.depth = 1 + CountFullWidthSpaces(label);
    entry.name = TrimSpaces(label);

    while (!lessDeep.empty() && entries[static_cast<std::size_t>(lessDeep.back())].depth >= entry.depth)
      lessDeep.pop_back();
    const auto oneUp = lastAt.find(entry.depth - 1);
    if (entry.depth <= previousDepth + 1 && oneUp != lastAt.end()) {
      entry.parent = oneUp->second;
    } else {
      entry.parent = lessDeep.empty() ? -1 : lessDeep.back();
    }
    const int index = static_cast<int>(entries.size());
    lessDeep.push_back(index);
    lastAt[entry.depth] = index;
    previousDepth = entry.depth;
    entries.push_back(std::move(entry));
  }
  return entries;
}

CategoryListResult ReadSiteCategories(AdminSession& session, const Text& programDir, const KeepReading& keepReading) {
  CategoryListResult result;
  result.loggedIn = Login(session, programDir, &result.loginFailure);
  if (!result.loggedIn) return result;
  if (keepReading && !keepReading()) {
    result.stopped = true;
    return result;
  }
  int mode = kCharsetDetect;
  const Text page = session.engine.Request(session.Method(), AdminUrl(session, route::kCategoryPage), {}, mode,
                                           time_limit::kCategoryPage);
  if (keepReading && !keepReading()) {
    result.stopped = true;
    return result;
  }
  // No drop-down: an error page, an expired session or no answer at all,
  // not a site without categories (its drop-down holds the prompt alone).
  HtmlTagScanner scanner;
  if (scanner.FindElement(page, "select", {"id", "name"}, {"cid", "cid"}).empty()) return result;
  result.pageRead = true;
  result.entries = ParseCategoryOptions(page, keepReading, &result.stopped);
  return result;
}

}  // namespace pm
