#include "platform/byte_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/charset.h"
#include "support/gzip.h"

namespace pm {
namespace {

using test::Gzip;

std::string Utf16(std::string_view utf8, Charset cs) { return ConvertCharset(utf8, Charset::Utf8, cs); }

const std::string kZhUtf8 = "\xE4\xB8\xAD\xE6\x96\x87 abc";  // 中文 abc
const Text kZhGb = Gb("中文 abc");

struct DecodeCase {
  const char* what;
  std::string bytes;
  int modeIn;
  Text text;
  int modeOut;
};

TEST(DecodeBytesToText, ModesAndDetection) {
  const std::string big5 = ConvertCharset(kZhUtf8, Charset::Utf8, Charset::Big5);
  const std::string gbPage = "<html><head><meta charset=gb2312></head><body>" + kZhGb + "</body></html>";
  const std::string le = Utf16(kZhUtf8, Charset::Utf16Le), be = Utf16(kZhUtf8, Charset::Utf16Be);
  const DecodeCase cases[] = {
      {"UTF-8 without mark, detected by the test", kZhUtf8, 0, kZhGb, 2},
      {"pure ASCII stays GBK", "plain text", 0, "plain text", 1},
      {"UTF-8 mark detected and skipped", "\xEF\xBB\xBF" + kZhUtf8, 0, kZhGb, 2},
      {"UTF-8 mark skipped in mode 2", "\xEF\xBB\xBF" + kZhUtf8, 2, kZhGb, 2},
      {"mode 2 without mark", kZhUtf8, 2, kZhGb, 2},
      {"UTF-16LE mark in mode 3", "\xFF\xFE" + le, 3, kZhGb, 3},
      {"UTF-16LE mark detected", "\xFF\xFE" + le, 0, kZhGb, 3},
      {"UTF-16LE without mark loses its first character", le, 3, kZhGb.substr(2), 3},
      {"UTF-16BE mark detected", "\xFE\xFF" + be, 0, kZhGb, 4},
      {"UTF-16BE mark in mode 4", "\xFE\xFF" + be, 4, kZhGb, 4},
      {"GBK page naming gb2312 stays GBK", gbPage, 0, gbPage, 1},
      {"mode 1 keeps UTF-8 bytes as they are", kZhUtf8, 1, kZhUtf8, 1},
      {"Big5 in mode 5", big5, 5, Gb("中文 abc"), 5},
      {"meta names Big5", "<meta charset=big5>" + big5, 0, "<meta charset=big5>" + kZhGb, 5},
      {"unknown mode decodes as GBK", kZhUtf8, 9, kZhUtf8, 1},
      {"negative mode decodes as GBK", kZhUtf8, -1, kZhUtf8, 1},
      {"empty bytes", "", 0, "", 1},
      {"empty bytes in mode 2", "", 2, "", 1},
      {"mode 3 with one byte falls back to GBK", "x", 3, "x", 1},
      {"invalid UTF-8 in mode 2 gives replacements",
       "a\xFF"
       "b",
       2, "a?b", 2},
      {"a meta UTF-8 page of ASCII is UTF-8", "<meta charset=\"utf-8\">hi", 0, "<meta charset=\"utf-8\">hi", 2},
  };
  for (const auto& c : cases) {
    int mode = c.modeIn;
    EXPECT_EQ(DecodeBytesToText(c.bytes, mode), c.text) << c.what;
    EXPECT_EQ(mode, c.modeOut) << c.what;
  }
}

TEST(DecodeBytesToText, GzipIsInflatedBeforeDecoding) {
  int mode = 0;
  EXPECT_EQ(DecodeBytesToText(Gzip("\xEF\xBB\xBF" + kZhUtf8), mode), kZhGb);
  EXPECT_EQ(mode, 2);

  // Text that stays GBK is the inflated content too, not the compressed bytes.
  const Text gbkPage = "<meta charset=gb2312>" + kZhGb;
  for (int given : {0, 1}) {
    mode = given;
    EXPECT_EQ(DecodeBytesToText(Gzip(gbkPage), mode), gbkPage) << given;
    EXPECT_EQ(mode, 1);
  }

  // A stream cut short yields what was inflated up to the cut.
  std::string big(100000, 'x');
  std::string gz = Gzip(big + kZhUtf8);
  EXPECT_EQ(InflateGzip(std::string_view(gz).substr(0, gz.size() - 30)).substr(0, 1000), big.substr(0, 1000));

  // More than one input piece: a large, poorly compressible stream.
  std::mt19937 rng(7);
  std::string noise(50000, '\0');
  for (char& ch : noise) ch = static_cast<char>('a' + rng() % 26);
  EXPECT_EQ(InflateGzip(Gzip(noise)), noise);

  // Inflation stops at the limit: a small stream cannot grow without bound.
  EXPECT_EQ(InflateGzip(Gzip(std::string(1 << 20, 'z')), 100000), std::string(100000, 'z'));
  bool overLimit = false;
  InflateGzip(Gzip(std::string(1000, 'z')), 999, &overLimit);
  EXPECT_TRUE(overLimit);
  EXPECT_EQ(InflateGzip(Gzip(std::string(1000, 'z')), 1000, &overLimit), std::string(1000, 'z'));
  EXPECT_FALSE(overLimit) << "a stream that ends exactly at the limit is whole";

  // Gzip signature with nothing inflatable behind it: the bytes as GBK.
  mode = 0;
  const std::string junk = "\x1F\x8B junk";
  EXPECT_EQ(DecodeBytesToText(junk, mode), junk);
  EXPECT_EQ(mode, 1);
}

// A small file or answer that would inflate past the limit is a failed read,
// not the first part of its content nor its compressed bytes.
TEST(DecodeBytesToText, GzipBeyondTheLimitGivesNothing) {
  int mode = 0;
  EXPECT_EQ(DecodeBytesToText(Gzip(std::string(kMaxInflatedBytes + 1, 'a')), mode), "");
  EXPECT_EQ(mode, 0);
  EXPECT_LE(kMaxInflatedBytes, std::size_t{64} << 20) << "far below what a 1 MB stream can reach";
}

TEST(DecodeBytesToText, GivenTextIsDecodedWhenBytesAreEmpty) {
  int mode = 0;
  EXPECT_EQ(DecodeBytesToText("", kZhUtf8, mode), kZhGb);
  EXPECT_EQ(mode, 2);
  mode = 0;
  EXPECT_EQ(DecodeBytesToText("abc", kZhUtf8, mode), "abc");
  EXPECT_EQ(mode, 1);
}

TEST(MetaCharsetMode, ScansMetaSegmentsOfTheHead) {
  struct Case {
    const char* page;
    int mode;
  } cases[] = {
      {"<meta charset=UTF-8>", 2},
      {"<META http-equiv=Content-Type content=\"text/html; CHARSET=utf-8\">", 2},
      {"<meta charset=\"utf-8\">", 2},
      {"<meta charset='Utf-8'>", 2},
      {"<meta charset=big5>", 5},
      {"<meta charset='BIG5'>", 5},
      {"<meta charset=Big5-HKSCS>", 5},  // unquoted: the Big5 form matches first
      {"<meta charset=\"Big5-HKSCS\">", 6},
      {"<meta charset='big5-hkscs'>", 6},
      {"<meta charset=gb2312>", 0},
      {"<meta name=x><meta charset=utf-8>", 2},  // later segments are scanned
      {"<meta><meta charset=utf-8>", 0},         // an empty segment ends the scan
      {"<meta charset=utf-8", 0},                // no ">"
      {"<p charset=utf-8>", 0},                  // only meta segments count
      // With a head, only the head is scanned.
      {"<HEAD><meta name=a></HEAD><meta charset=utf-8>", 0},
      {"<meta charset=big5><head><meta charset=utf-8></head>", 2},
      // A "<head>" without "</head>": the whole text.
      {"<head><meta charset=big5>", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(MetaCharsetMode(c.page), c.mode) << c.page;
}

TEST(DecodeBytesToText, EmptyMetaSegmentLeavesTheUtf8Test) {
  int mode = 0;
  const std::string page = "<meta><meta charset=big5>" + kZhUtf8;
  EXPECT_EQ(DecodeBytesToText(page, mode), Gb("<meta><meta charset=big5>中文 abc"));
  EXPECT_EQ(mode, 2);
}

TEST(PassesUtf8Test, LooseTwoAndThreeByteTest) {
  struct Case {
    std::string bytes;
    bool passes;
  } cases[] = {
      {kZhUtf8, true},
      {"\xC3\xA9", true},
      {"\xC0\x80", true},      // overlong, but the test only looks at the bit patterns
      {"\xED\xA0\x80", true},  // surrogate, likewise
      {"ascii only", false},
      {"", false},
      {"\xF0\x9F\x98\x80", false},  // four-byte sequences fail
      {"a\x80", false},             // stray continuation
      {"\xE4\xB8", false},          // cut off by the end
      {"\xE4\xB8"
       "a",
       false},
      {kZhGb, false},  // GBK bytes
  };
  for (const auto& c : cases) EXPECT_EQ(PassesUtf8Test(c.bytes), c.passes) << c.bytes;
}

// The table fast path must give exactly what iconv gives.
TEST(DecodeUtf8ToGb, MatchesIconvEverywhere) {
  std::string allBmp;
  for (unsigned cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x80) {
      allBmp += static_cast<char>(cp);
    } else if (cp < 0x800) {
      allBmp += static_cast<char>(0xC0 | (cp >> 6));
      allBmp += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      allBmp += static_cast<char>(0xE0 | (cp >> 12));
      allBmp += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      allBmp += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  EXPECT_EQ(DecodeUtf8ToGb(allBmp), Utf8ToGb(allBmp));

  const std::string tricky[] = {
      "\xF0\x9F\x98\x80 smile \xF0\xA0\x80\x80",  // supplementary characters
      "\xE4\xB8\xAD\xF0\x9F",                     // cut four-byte sequence
      "\xC0\xAF\xED\xA0\x80\xF5\x80\x80\x80",     // overlong, surrogate, beyond U+10FFFF
      "\x80\x80\xE4\xB8\xAD\xBF",                 // stray continuations around a character
      "\xF4\x90\x80\x80\xE4\xB8",
      std::string("nul\0inside", 10),
  };
  for (const auto& t : tricky) EXPECT_EQ(DecodeUtf8ToGb(t), Utf8ToGb(t)) << t;

  std::mt19937 rng(42);
  const unsigned char alphabet[] = {'a',  0x80, 0xBF, 0xC2, 0xDF, 0xE0, 0xE4, 0xED,
                                    0xEF, 0xF0, 0xF4, 0xF8, 0xFF, 0xA0, 0x9F};
  for (int round = 0; round < 2000; ++round) {
    std::string s(rng() % 24, '\0');
    for (char& ch : s) ch = static_cast<char>(alphabet[rng() % sizeof alphabet]);
    ASSERT_EQ(DecodeUtf8ToGb(s), Utf8ToGb(s)) << round;
  }
}

}  // namespace
}  // namespace pm
