/*
 * Derives a title, a body, keywords or tags, a category number and an alias from article text held
 * in a GB18030 encoding. The functions keep no state of their own beyond constant strings; what
 * they change is passed in by reference, such as the title, the body and the deck. Where a byte
 * could be the second half of a double-byte character, the loops step by CharLength instead of by
 * byte. TakeFirstLineAsTitle builds on TitleLine, and WithParagraphTags on BodyLines.
 */
#include "run/article_steps.h"

#include "config/site_config.h"
#include "platform/clock.h"
#include "platform/gbtext.h"
#include "text/word_segmenter.h"
#include "text/html_tag_scanner.h"
#include "text/text_numbers.h"
#include "texttools/pinyin.h"

namespace pm {
namespace {

const Text& FullWidthSpace() {
  static const Text space = Gb("\u3000");
  return space;
}

// Trims ASCII spaces and full-width spaces, character by character.
Text TrimSpaces(std::string_view text) {
  const Text& wide = FullWidthSpace();
  std::size_t begin = 0;
  for (;;) {
    if (begin < text.size() && text[begin] == ' ') {
      ++begin;
    } else if (text.substr(begin, wide.size()) == wide) {
      begin += wide.size();
    } else {
      break;
    }
  }
  // The end: walk forward, remembering where the last kept character ends.
  std::size_t end = begin;
  // Spaces between words survive, because the end moves only past a character that is no space:
  // for "a b " it stops at 3. A text of nothing but spaces leaves the end at the beginning and
  // gives empty text.
  for (std::size_t pos = begin; pos < text.size();) {
    const std::size_t len = CharLength(text, pos);
    const std::string_view ch = text.substr(pos, len);
    pos += len;
    if (ch != " " && ch != wide) end = pos;
  }
  return Text(text.substr(begin, end - begin));
}

}  // namespace

Text TitleFromPath(const Text& path) {
  static const Text kEmpty = Gb("空标题");
  std::string_view name = path;
  std::size_t cut = 0, dot = std::string_view::npos;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t len = CharLength(name, pos);
    // A backslash byte can be the second byte of a double-byte character, so only a character of
    // length one counts as a separator.
    if (len == 1 && (name[pos] == '/' || name[pos] == '\\')) cut = pos + 1;
    pos += len;
  }
  name.remove_prefix(cut);
  for (std::size_t pos = 0; pos < name.size(); pos += CharLength(name, pos))
    if (name[pos] == '.') dot = pos;
  // The last dot decides: "b.c.txt" gives "b.c", while ".txt" has its dot at 0, leaves nothing and
  // gets the fallback title.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return name.empty() ? kEmpty : Text(name);
}

Text BodyOf(const Text& text) {
  if (FindNoCase(text, "<body") == std::string_view::npos) return text;
  HtmlTagScanner scanner;
  Text content = scanner.FindElement(text, "body", {}, {}, 0, /*inner=*/true);
  return content.empty() ? text : content;
}

TextList BodyLines(std::string_view text) {
  TextList lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    // The test against the start keeps an empty line from looking at the byte before it, which
    // belongs to the previous line or lies outside the text.
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

Text TitleLine(std::string_view line) {
  // '<' and '>' never occur inside a GB18030 character, so bytes will do.
  Text out;
  out.reserve(line.size());
  std::size_t open = Text::npos;  // where the pending '<' sits in `out`
  for (char c : line) {
    if (c == '<') {
      // A second '<' replaces the pending one, so "a<b<c>d" becomes "a<bd"; a '<' that is never
      // closed stays in the title.
      open = out.size();
      out += c;
    } else if (c == '>' && open != Text::npos) {
      out.resize(open);
      open = Text::npos;
    } else {
      out += c;
    }
  }
  return TrimSpaces(out);
}

void TakeFirstLineAsTitle(Text& title, Text& body) {
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    const std::size_t next = end == Text::npos ? body.size() : end + 1;
    if (end == Text::npos) end = body.size();
    std::size_t stop = end;
    if (stop > start && body[stop - 1] == '\r') --stop;
    Text candidate = TitleLine(std::string_view(body).substr(start, stop - start));
    if (!candidate.empty()) {
      title = std::move(candidate);
      // Erasing from 0 also drops the lines skipped before the title, such as one holding only
      // tags or spaces.
      body.erase(0, next);
      return;
    }
    start = next;
  }
  body.clear();
}

Text WithParagraphTags(std::string_view body) {
  Text out;
  out.reserve(body.size() + body.size() / 8);
  for (const Text& line : BodyLines(body)) {
    if (line.empty()) continue;
    out += "<p>";
    out += line;
    out += "</p>\r\n";
  }
  return out;
}

Text ChoosePhrases(int method, int countMin, int countMax, const TextList& list, IndexDeck& deck, const Text& title,
                   const Text& body) {
  switch (method) {
    case kMethodSegmentation: return TopWords(body + title, RandomBetween(countMin, countMax));
    case kMethodTitle: return title;
    case kMethodEmpty: return {};
    default: break;
  }
  if (list.empty()) return {};
  Text phrases;
  const int count = static_cast<int>(list.size());
  for (int n = RandomBetween(countMin, countMax); n > 0; --n) {
    if (!phrases.empty()) phrases += ',';
    // The deck draws from 1 to count, hence the minus one; the return on an empty list above keeps
    // that range from being 1 to 0.
    phrases += list[static_cast<std::size_t>(deck.Draw(1, count)) - 1];
  }
  return phrases;
}

bool TakeCategoryMarker(Text& title, int& categoryId) {
  const std::size_t open = FindChars(title, "[#");
  if (open == std::string_view::npos) return false;
  const std::size_t close = FindChars(title, "#]", open + 2);
  if (close == std::string_view::npos || close == open + 2) return false;
  categoryId = IntegerOf(std::string_view(title).substr(open + 2, close - open - 2));
  // For "[#12#]News" open is 0 and close is 4, so the number is read from the two characters at 2
  // and six characters are erased, leaving "News".
  title.erase(0, close + 2);
  return true;
}

Text AliasFromTitle(const Text& title) {
  const Text initials = ToPinyin(title, 4, /*initialsOnly=*/true, "");
  Text alias;
  // By characters: a trail byte of a character left unconverted may look
  // like an ASCII letter.
  for (std::size_t pos = 0; pos < initials.size();) {
    const std::size_t len = CharLength(initials, pos);
    const char c = initials[pos];
    // What the site takes in an alias (^\w+$): ASCII letters, digits, "_".
    if (len == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      alias += c;
    pos += len;
  }
  return alias;
}

Text RandomLetters(int countMin, int countMax) {
  int count = RandomBetween(countMin, countMax);
  if (count < 1) count = 8;
  Text letters;
  letters.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char base = RandomBetween(0, 1) == 0 ? 'a' : 'A';
    letters += static_cast<char>(base + RandomBetween(0, 25));
  }
  return letters;
}

}  // namespace pm
