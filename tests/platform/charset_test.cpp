/*
 * Pins down two layers that share GB18030 text: conversion between charsets, with its handling of
 * malformed input, and the case, search and split helpers that work on the bytes of such text.
 * Many inputs and results are spelled as raw bytes, so a wrong character boundary shows up
 * directly. The tests share no state and can run in any order.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include "platform/gbtext.h"

namespace pm {
namespace {

TEST(Charset, RoundTripsChineseThroughEveryUnicodeForm) {
  const Text gb = Gb("中文 ABC 𠀀");  // includes a four-byte GB18030 character
  for (Charset cs : {Charset::Utf8, Charset::Utf16Le, Charset::Utf16Be}) {
    std::string there = ConvertCharset(gb, Charset::Gb18030, cs);
    EXPECT_EQ(ConvertCharset(there, cs, Charset::Gb18030), gb) << CharsetName(cs);
  }
  EXPECT_EQ(ConvertCharset(Gb("中文"), Charset::Gb18030, Charset::Big5),
            ConvertCharset("\xE4\xB8\xAD\xE6\x96\x87", Charset::Utf8, Charset::Big5));
}

// The replacement follows the target charset: '?' in GB18030, EF BF BD in UTF-8. The literal after
// \xFF is split because b is a hex digit and would join the escape.
TEST(Charset, InvalidInputBecomesOneReplacementPerBadByte) {
  struct Case {
    std::string in;
    Charset from, to;
    std::string out;
  } cases[] = {
      {"a\xFF"
       "b",
       Charset::Utf8, Charset::Gb18030, "a?b"},
      {"a\xE4\xB8", Charset::Utf8, Charset::Gb18030, "a??"},                   // truncated at the end
      {"\xC0\xAF", Charset::Utf8, Charset::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"x\x81", Charset::Gb18030, Charset::Utf8, "x\xEF\xBF\xBD"},             // lead byte alone
      {std::string("\x00\xD8", 2), Charset::Utf16Le, Charset::Gb18030, "??"},  // lone surrogate, byte by byte
      {"", Charset::Big5, Charset::Gb18030, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertCharset(c.in, c.from, c.to), c.out) << c.in;
}

TEST(Charset, Utf8Validation) {
  EXPECT_TRUE(IsValidUtf8("plain ascii"));
  EXPECT_TRUE(IsValidUtf8("\xE4\xB8\xAD"));
  EXPECT_FALSE(IsValidUtf8("\xE4\xB8"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
}

TEST(GbText, LowerCasingLeavesTrailBytesThatLookLikeLettersAlone) {
  const Text text = std::string(
      "AB\xB0"
      "A"
      "C");  // 0xB0 0x41 is one character: its trail byte reads 'A'
  EXPECT_EQ(ToLowerAscii(text), std::string("ab\xB0"
                                            "A"
                                            "c"));
  EXPECT_EQ(ToUpperAscii(std::string("x\xB0"
                                     "a")),
            std::string("X\xB0"
                        "a"));
}

TEST(GbText, SearchNeverMatchesInsideACharacter) {
  const Text text = std::string(
      "\xB0"
      "A"
      "a");
  // The bytes are B0 41 61. A bytewise search ignoring case would stop at 41, offset 1, in the
  // middle of a character.
  EXPECT_EQ(FindNoCase(text, "a"), 2u);
  EXPECT_EQ(FindChars(text, "A"), std::string_view::npos);
  // Offsets count bytes: two characters of two bytes each put ABC at 4.
  EXPECT_EQ(FindNoCase(Gb("前缀ABC"), "abc"), 4u);
  EXPECT_EQ(RFindNoCase("a-a-a", "A"), 4u);
  EXPECT_EQ(Trim("  \t" + Gb("中") + "\r\n"), Gb("中"));
  EXPECT_EQ(Split("a|b||c", "|"), (TextList{"a", "b", "", "c"}));
  EXPECT_EQ(CharCount(Gb("中a文")), 3u);
}

}  // namespace
}  // namespace pm
