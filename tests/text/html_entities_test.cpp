#include "text/html_entities.h"

#include <gtest/gtest.h>

#include "platform/charset.h"

namespace pm {
namespace {

// Inputs and results are written in UTF-8 and compared as GB18030.
TEST(DecodeEntities, NamedThenNumericReferences) {
  struct Case {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"A&amp;B", "A&B"},
      {"&#25991;&#x6587;&#X6587;", "文文文"},
      {"&ndash;&mdash;&ldquo;&rdquo;&nbsp;&lt;&gt;&quot;&times;&divide;", "–—“” <>\"×÷"},
      {"&middot;&hellip;&lsquo;&rsquo;&permil;&prime;&Prime;&larr;&uarr;&rarr;&darr;", "·…‘’‰′″←↑→↓"},
      {"&radic;&prop;&infin;&ang;&and;&or;&cap;&cup;&int;&there4;", "√∝∞∠∧∨∩∪∫∴"},
      {"&sim;&asymp;&ne;&equiv;&le;&ge;&oplus;&perp;", "～≈≠≡≤≥⊕⊥"},
      // Later names see what earlier ones made; numbers see what the names made.
      {"&amp;lt;b&amp;gt;", "<b>"},
      {"&amp;#65;", "A"},
      // Names respect letter case: "&PRIME;" is no name, "&Prime;" is.
      {"&AMP;&Prime;&PRIME;", "&AMP;″&PRIME;"},
      // Numbers: leading digits count; with none, the first character goes and
      // the rest is hexadecimal.
      {"&#65abc;|&#xz;|&#abc;", "A|?|¼"},
      // No character: 0, surrogates, beyond the last plane; huge numbers do not wrap.
      {"&#0;&#;&#xD800;&#x110000;&#99999999999999999999;&#x10FFFF;", "?????\U0010FFFF"},
      {"&#x1F600; &#128512;", "😀 😀"},
      // "&#" without ";" after it stays; one with a later ";" reaches it.
      {"a &# b", "a &# b"},
      {"&#66 &#67;", "&#66 C"},
      {"R&amp;D", "R&D"},
      {"", ""},
      {"无引用", "无引用"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(GbToUtf8(DecodeEntities(Utf8ToGb(c.text))), c.decoded);
  }
}

TEST(DecodeEntities, ReplacementsAreTheGbkBytesOfTheTable) {
  EXPECT_EQ(DecodeEntities("&ndash;&mdash;&sim;&oplus;&middot;"), "\xA8\x43\xA1\xAA\xA1\xAB\xA8\x92\xA1\xA4");
  // A GBK character whose trail byte is '#' cannot exist, but one with trail
  // byte '&' cannot either: the text around a reference is left byte for byte.
  EXPECT_EQ(DecodeEntities("\x81\x7C&amp;\xA1\xA1"), "\x81\x7C&\xA1\xA1");
}

}  // namespace
}  // namespace pm
