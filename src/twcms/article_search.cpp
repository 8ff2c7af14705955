/*
 * Finds out whether a posted article is on the site by searching the admin article list and
 * comparing contents. FindPostedArticle derives a keyword from the title, reads list pages through
 * GetPage and ReadArticleList, and opens the edit page of each candidate row whose cells show the
 * title; only equal content fingerprints count as a find. One deadline spans all its requests.
 * Once it has passed, GetPage returns an empty page, which both page readers report as unreadable,
 * so lack of time is not mistaken for a missing article.
 */
#include "twcms/article_search.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "text/html_entities.h"

namespace pm {
namespace {

constexpr std::size_t kTitleChars = 80;
// A list page with fewer article rows than this is taken as the last one.
constexpr int kRowsPerPage = 20;
// The page limit when the caller gives no older id at which the search could stop.
constexpr int kPagesWhenUnbounded = 5;

// The escapes of HTML escaping decoded in one pass (so "&amp;lt;" is the
// text "&lt;"); with `dropTags` the tags go as well.
Text Unescape(std::string_view html, bool dropTags) {
  static const std::pair<std::string_view, char> kEscapes[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                                                               {"&quot;", '"'}, {"&#039;", '\''}, {"&#39;", '\''}};
  Text plain;
  bool inTag = false;
  for (std::size_t pos = 0; pos < html.size();) {
    const std::size_t len = CharLength(html, pos);
    const char c = html[pos];
    // A '>' outside a tag is ordinary text and stays; after a '<' that is never closed, the rest
    // is dropped.
    if (dropTags && len == 1 && c == '<') {
      inTag = true;
    } else if (dropTags && len == 1 && c == '>' && inTag) {
      inTag = false;
    } else if (!inTag) {
      bool decoded = false;
      if (len == 1 && c == '&') {
        for (const auto& [escape, ch] : kEscapes) {
          if (html.substr(pos, escape.size()) == escape) {
            plain += ch;
            pos += escape.size();
            decoded = true;
            break;
          }
        }
      }
      // pos already stands behind the escape; going on to the common step would skip one more
      // character.
      if (decoded) continue;
      plain.append(html.substr(pos, len));
    }
    pos += len;
  }
  return plain;
}

// The code point of one character of GB18030 text (0 when it has none of
// its own: half of a four-byte sequence).
char32_t CodePoint(std::string_view character) {
  const std::string utf16 = ConvertCharset(character, Charset::Gb18030, Charset::Utf16Le);
  // Two bytes are one UTF-16 unit. A character outside the basic plane takes a surrogate pair,
  // four bytes, and gives 0 as well.
  if (utf16.size() != 2) return 0;
  // Low byte first: the bytes 2D 4E give 0x4E2D.
  return static_cast<unsigned char>(utf16[0]) | static_cast<char32_t>(static_cast<unsigned char>(utf16[1])) << 8;
}

// The site's keyword filter.
bool KeptBySearch(std::string_view character) {
  if (character.size() == 1) {
    const char c = character[0];
    return c == ' ' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  const char32_t c = CodePoint(character);
  // Chinese ideographs, Japanese kana, and Korean syllables and jamo. Full-width digits, Chinese
  // punctuation and the 0 of CodePoint lie outside and are dropped.
  return (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

int IdAfter(std::string_view text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return 0;
  const char* begin = text.data() + at + marker.size();
  int id = 0;
  // Reading stops at the first non-digit, so "57.html" gives 57. A number too large for int leaves
  // id at 0, the same result as a missing marker.
  const auto result = std::from_chars(begin, text.data() + text.size(), id);
  return result.ptr == begin ? 0 : id;
}

// The whole search, however many pages it reads, takes no longer than the
// article post it checks: a site that stopped answering holds the run once.
using Deadline = std::chrono::steady_clock::time_point;

// A page of the search, empty when the search's time is up.
Text GetPage(AdminSession& session, const Text& route, int& requests, Deadline deadline) {
  // Rounded up, so 0.3 seconds left still makes a request with a limit of 1 and a limit of 0 is
  // never passed on.
  const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now()).count();
  if (left <= 0) return Text();
  // Counted only here, past the time check, so the caller's total holds requests really made.
  ++requests;
  int mode = kCharsetDetect;
  return session.engine.Request(session.Method(), AdminUrl(session, route), Text(), mode,
                                static_cast<int>(std::min<long long>(left, time_limit::kArticleSearch)));
}

}  // namespace

bool ReadArticleList(const Text& page, std::vector<ListedArticle>& rows) {
  static const Text kNoRows = Gb("暂无内容");
  // Emptied even when the page turns out unreadable, so rows of the page before are not seen
  // twice.
  rows.clear();
  bool anyRow = false;
  std::size_t pos = 0;
  while ((pos = FindNoCase(page, "<tr", pos)) != std::string_view::npos) {
    const std::size_t rowEnd = FindNoCase(page, "</tr", pos);
    const std::size_t end = rowEnd == std::string_view::npos ? page.size() : rowEnd;
    // Set for rows without an article too: a table with only a heading row is a readable, empty
    // list.
    anyRow = true;
    const std::string_view row = std::string_view(page).substr(pos, end - pos);
    ListedArticle listed;
    listed.id = IdAfter(row, "article-edit-id-");
    std::size_t cell = 0;
    while ((cell = FindNoCase(row, "<td", cell)) != std::string_view::npos) {
      const std::size_t open = row.find('>', cell);
      if (open == std::string_view::npos) break;
      std::size_t close = FindNoCase(row, "</td", open);
      if (close == std::string_view::npos) close = row.size();
      // The '>' found at `open` always lies before `close`, so the length cannot go below zero; an
      // empty cell is kept as empty text.
      listed.cells.push_back(Trim(Unescape(row.substr(open + 1, close - open - 1), /*dropTags=*/true)));
      cell = close;
    }
    // Heading rows carry no edit link, get id 0 and are left out.
    if (listed.id > 0) rows.push_back(std::move(listed));
    if (rowEnd == std::string_view::npos) break;
    pos = rowEnd;
  }
  // A page with neither a table row nor the site's "no content" text, such as a login page or an
  // empty answer, is not a list at all.
  return anyRow || FindChars(page, kNoRows) != std::string_view::npos;
}

// Cuts by characters, not bytes, so no Chinese character is split: a 90-character title keeps its
// first 80. Trimming comes after the cut, which may have ended on a blank.
Text StoredTitle(const Text& title) {
  Text cut;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < title.size() && count < kTitleChars; ++count) {
    const std::size_t len = CharLength(title, pos);
    cut.append(title, pos, len);
    pos += len;
  }
  return Trim(cut);
}

// Gives a keyword that occurs in the stored title even after the site's filter. If dropping
// characters joined parts that do not adjoin in the title, the longest unbroken run is used: "Part
// 1: 中文" filters to "Part 1 中文", which the title does not contain, so the keyword is "Part 1". A
// title with no kept character gives an empty keyword.
Text SearchKeyword(const Text& title) {
  const Text stored = StoredTitle(title);
  Text filtered, run, longest;
  std::size_t runChars = 0, longestChars = 0;
  // The pass at the end of the text, with len 0, closes the last run. Of equally long runs the
  // first wins.
  for (std::size_t pos = 0; pos <= stored.size();) {
    const std::size_t len = pos < stored.size() ? CharLength(stored, pos) : 0;
    const std::string_view character = std::string_view(stored).substr(pos, len);
    if (len > 0 && KeptBySearch(character)) {
      filtered.append(character);
      run.append(character);
      ++runChars;
    } else {
      if (runChars > longestChars) {
        longest = run;
        longestChars = runChars;
      }
      run.clear();
      runChars = 0;
    }
    if (len == 0) break;
    pos += len;
  }
  // The site's keyword is also trimmed: a run of blanks finds everything.
  if (FindChars(stored, filtered) != std::string_view::npos) return Trim(filtered);
  return Trim(longest);
}

// After the title only the list's own marks may follow, in any order and number: for the title
// "A", the cell "A [推荐]" matches and "A 2" does not.
bool CellShowsTitle(const Text& cell, const Text& storedTitle) {
  static const Text kMarks[] = {Gb(" [图片]"), Gb(" [推荐]"), Gb(" [热点]"),
                                Gb(" [头条]"), Gb(" [精选]"), Gb(" [幻灯]")};
  if (storedTitle.empty() || cell.compare(0, storedTitle.size(), storedTitle) != 0) return false;
  std::string_view rest = std::string_view(cell).substr(storedTitle.size());
  while (!rest.empty()) {
    const auto mark = std::find_if(std::begin(kMarks), std::end(kMarks),
                                   [&](const Text& m) { return rest.substr(0, m.size()) == m; });
    if (mark == std::end(kMarks)) return false;
    rest.remove_prefix(mark->size());
  }
  return true;
}

bool EditPageContent(const Text& page, Text& content) {
  std::size_t pos = 0;
  while ((pos = FindNoCase(page, "<textarea", pos)) != std::string_view::npos) {
    const std::size_t open = page.find('>', pos);
    if (open == Text::npos) return false;
    const std::string_view tag = std::string_view(page).substr(pos, open - pos);
    if (FindNoCase(tag, "name=\"content\"") != std::string_view::npos ||
        FindNoCase(tag, "name='content'") != std::string_view::npos) {
      std::size_t close = FindNoCase(page, "</textarea", open);
      if (close == std::string_view::npos) close = page.size();
      // Tags stay here, because they are the article's own HTML, which the textarea holds in
      // escaped form.
      content = Unescape(std::string_view(page).substr(open + 1, close - open - 1), /*dropTags=*/false);
      return true;
    }
    // Going on from the end of this tag passes over textareas with other names. `content` is
    // written only when the right one is found.
    pos = open;
  }
  return false;
}

// Reduces an article to its visible characters, so that differences in markup or spacing do not
// count: "<p>A  B</p>" and "A B" both give "AB". Tags are dropped before the entities are decoded,
// so an escaped "&lt;b&gt;" remains text. Both sides of a comparison must pass through here.
Text ContentFingerprint(const Text& html) {
  static const Text kWideSpace = Gb("\u3000");
  const Text text = DecodeEntities(Unescape(html, /*dropTags=*/true));
  Text out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t len = CharLength(text, pos);
    const std::string_view character = std::string_view(text).substr(pos, len);
    const bool blank = (len == 1 && (character[0] == ' ' || character[0] == '\t' || character[0] == '\r' ||
                                     character[0] == '\n' || character[0] == '\f' || character[0] == '\v')) ||
                       character == kWideSpace;
    if (!blank) out.append(character);
    pos += len;
  }
  return out;
}

ArticleLookup FindPostedArticle(AdminSession& session, const Text& title, const Text& content, int categoryId,
                                int olderThanId) {
  ArticleLookup lookup;
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit::kArticleSearch);
  const Text stored = StoredTitle(title);
  // Without a title there is nothing to compare rows with, so the untouched lookup goes back
  // before any request.
  if (stored.empty()) return lookup;
  const Text keyword = SearchKeyword(title);
  // A title made only of filtered characters cannot be searched for; the list of its category is
  // read instead.
  const Text listRoute = keyword.empty() ? Text("/index.php?u=article-index-cid-") + std::to_string(categoryId)
                                         : Text(route::kArticleSearch) + EncodeFormValue(session, keyword);
  const Text wanted = ContentFingerprint(content);
  // With a known older id the loop normally ends at that id or at a short page, and 1000 is just
  // an upper bound.
  const int pages = olderThanId > 0 ? 1000 : kPagesWhenUnbounded;
  bool unreadable = false;
  std::vector<ListedArticle> rows;
  for (int page = 1; page <= pages; ++page) {
    const Text route = page == 1 ? listRoute : listRoute + "-page-" + std::to_string(page);
    if (!ReadArticleList(GetPage(session, route, lookup.requests, deadline), rows)) {
      lookup.result = ArticleSearch::Unreadable;
      return lookup;
    }
    bool older = false;
    for (const ListedArticle& row : rows) {
      // Taken from every row read, before any filter, so it also covers articles with other
      // titles.
      lookup.newestId = std::max(lookup.newestId, row.id);
      if (olderThanId > 0 && row.id <= olderThanId) {
        // Only further pages are given up; the remaining rows of this page are still checked. With
        // olderThanId 100 and rows 103, 99, 102, both 103 and 102 are examined.
        older = true;
        continue;
      }
      if (std::none_of(row.cells.begin(), row.cells.end(),
                       [&](const Text& cell) { return CellShowsTitle(cell, stored); }))
        continue;
      Text onSite;
      const Text edit =
          GetPage(session, Text(route::kArticleEditPage) + std::to_string(row.id), lookup.requests, deadline);
      if (!EditPageContent(edit, onSite)) {
        // One unreadable edit page does not end the search, since a later row may still match. If
        // none does, the result is Unreadable instead of NotFound, because the skipped row could
        // have been the article.
        unreadable = true;
        continue;
      }
      if (ContentFingerprint(onSite) == wanted) {
        lookup.result = ArticleSearch::Found;
        lookup.articleId = row.id;
        return lookup;
      }
    }
    if (older || static_cast<int>(rows.size()) < kRowsPerPage) break;
  }
  lookup.result = unreadable ? ArticleSearch::Unreadable : ArticleSearch::NotFound;
  return lookup;
}

}  // namespace pm
