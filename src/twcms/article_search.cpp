#include "twcms/article_search.h"

#include <string_view>

#include "net/http_engine.h"
#include "platform/byte_decoder.h"
#include "platform/gbtext.h"
#include "text/text_codec.h"

namespace pm {
namespace {

// The text of a cell: tags dropped, the escapes of HTML escaping decoded in
// one pass (so "&amp;lt;" is the text "&lt;"), blanks trimmed.
Text CellText(std::string_view cell) {
  static const std::pair<std::string_view, char> kEscapes[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},
                                                               {"&quot;", '"'}, {"&#039;", '\''}, {"&#39;", '\''}};
  Text plain;
  bool inTag = false;
  for (std::size_t pos = 0; pos < cell.size();) {
    const std::size_t len = CharLength(cell, pos);
    const char c = cell[pos];
    if (len == 1 && c == '<') {
      inTag = true;
    } else if (len == 1 && c == '>' && inTag) {
      inTag = false;
    } else if (!inTag) {
      bool decoded = false;
      if (len == 1 && c == '&') {
        for (const auto& [escape, ch] : kEscapes) {
          if (cell.substr(pos, escape.size()) == escape) {
            plain += ch;
            pos += escape.size();
            decoded = true;
            break;
          }
        }
      }
      if (decoded) continue;
      plain.append(cell.substr(pos, len));
    }
    pos += len;
  }
  return Trim(plain);
}

}  // namespace

ArticleSearch TitleInArticleList(const Text& page, const Text& title) {
  const Text wanted = Trim(title);
  bool anyRow = false;
  std::size_t pos = 0;
  while ((pos = FindNoCase(page, "<tr", pos)) != std::string_view::npos) {
    const std::size_t rowEnd = FindNoCase(page, "</tr", pos);
    const std::size_t end = rowEnd == std::string_view::npos ? page.size() : rowEnd;
    anyRow = true;
    std::size_t cell = pos;
    while ((cell = FindNoCase(page, "<td", cell)) != std::string_view::npos && cell < end) {
      const std::size_t open = page.find('>', cell);
      if (open == Text::npos || open >= end) break;
      std::size_t close = FindNoCase(page, "</td", open);
      if (close == std::string_view::npos || close > end) close = end;
      if (CellText(std::string_view(page).substr(open + 1, close - open - 1)) == wanted && !wanted.empty())
        return ArticleSearch::Found;
      cell = close;
    }
    if (rowEnd == std::string_view::npos) break;
    pos = rowEnd;
  }
  return anyRow ? ArticleSearch::NotFound : ArticleSearch::Unreadable;
}

ArticleSearch FindArticleByTitle(AdminSession& session, const Text& title) {
  if (Trim(title).empty()) return ArticleSearch::NotFound;
  const Text route = Text(route::kArticleSearch) + EncodeFormValue(session, title);
  int mode = kCharsetDetect;
  const Text page = session.engine.Request(session.Method(), AdminUrl(session, route), Text(), mode);
  return TitleInArticleList(page, title);
}

}  // namespace pm
