#pragma once
// The steps that turn an article file's text into the values of a post. Each
// is a plain function of its inputs; the article pipeline strings them
// together with the site's settings.
#include <string_view>

#include "platform/text.h"
#include "run/index_deck.h"

namespace pm {

// The file name of `path` (after its last '/' or '\') without the part from
// its last '.'; "空标题" when that is empty.
Text TitleFromPath(const Text& path);

// The content of the text's body element when it has one with content,
// else the text itself.
Text BodyOf(const Text& text);

// The lines of a text: cut at LF, a CR just before it dropped. A text that
// ends with LF has no empty last line.
TextList BodyLines(std::string_view text);

// A line as a title candidate: every "<...>" span without a further "<"
// removed, then ASCII and full-width spaces trimmed at both ends.
Text TitleLine(std::string_view line);

// The first line that is not empty as a title candidate becomes the title and
// the body what follows it; without such a line the title stays and the body
// becomes empty.
void TakeFirstLineAsTitle(Text& title, Text& body);

// Every non-empty line L as "<p>" L "</p>" CR LF; empty lines dropped.
Text WithParagraphTags(std::string_view body);

// Keywords or tags by `method` (KeywordMethod): the most frequent words of
// body and title, the title itself, nothing, or (any other value) from the
// list: a random count between the
// bounds of entries drawn by `deck`, joined by ","; empty for an empty list.
Text ChoosePhrases(int method, int countMin, int countMax, const TextList& list, IndexDeck& deck, const Text& title,
                   const Text& body);

// A "[#id#]" marker in the title: when there is one with text between "[#"
// and the next "#]", `categoryId` becomes that text as a whole number (0 when
// it is none), the title loses everything up to the marker's end, and the
// result is true.
bool TakeCategoryMarker(Text& title, int& categoryId);

// The pinyin initials of the title, with every character that is not an
// ASCII letter, digit or "_" removed (all the site takes in an alias).
Text AliasFromTitle(const Text& title);

// A random count between the bounds (8 when below 1) of letters, each lower
// or upper case with equal chance.
Text RandomLetters(int countMin, int countMax);

}  // namespace pm
