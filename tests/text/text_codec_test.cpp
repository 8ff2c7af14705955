#include "text/text_codec.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace TextCodec;

// GB18030 characters whose trail byte is an ASCII character.
const Text kTrailA = "\x81\x41";        // 丄, trail 'A'
const Text kTrailBracket = "\x81\x5B";  // 乕, trail '['
const Text kTrailBar = "\x81\x7C";      // 亅, trail '|'

TEST(TextCodec, PercentEncode) {
  struct Case {
    Text text;
    bool asUtf8;
    Text encoded;
  } cases[] = {
      {"a b&c=d", false, "a%20b%26c%3Dd"},
      {"~'+/", false, "%7E%27%2B%2F"},
      {"Az09!()-.*_", true, "Az09!()-.*_"},
      {Gb("中文"), false, "%D6%D0%CE%C4"},
      {Gb("中文"), true, "%E4%B8%AD%E6%96%87"},
      {Text("\x00\xFF", 2), false, "%00%FF"},
      {"", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.text, c.asUtf8), c.encoded) << c.text;
  EXPECT_EQ(GbkToUtf8(Gb("中")), "\xE4\xB8\xAD");
  EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(TextCodec, ContainsKeywords) {
  const Text loginOk = Gb("<p>登录成功！</p>");
  const Text img = "<IMG SRC=\"/a/B.JPG\">";
  struct Case {
    Text text, list;
    KeywordMode mode;
    bool result;
    Text found;
  } cases[] = {
      {loginOk, Gb("登录成功！|<script>top.location="), KeywordMode::Any, true, Gb("登录成功！")},
      {"<SCRIPT>top.location='/'", Gb("登录成功！|<script>top.location="), KeywordMode::Any, true,
       "<script>top.location="},
      {"x", Gb("登录成功！|<script>top.location="), KeywordMode::Any, false, ""},
      // The first keyword of the list wins, not the first one in the text.
      {"b a", "a|b", KeywordMode::Any, true, "a"},
      {img, "<img |.jpg", KeywordMode::All, true, ""},
      {img, "<img |.png", KeywordMode::All, false, ""},
      {"a", "||", KeywordMode::All, false, ""},
      {"a", "", KeywordMode::Any, false, ""},
      {"a", "|a||", KeywordMode::All, true, ""},
      // A doubled apostrophe stands for a double quote.
      {"Content-Type: text/html; Charset=\"UTF-8\"", "charset=utf-8|charset=''utf-8''|charset='utf-8'",
       KeywordMode::Any, true, "charset=\"utf-8\""},
      // Trail bytes are neither letters nor separators.
      {kTrailA, "a", KeywordMode::Any, false, ""},
      {"x" + kTrailBar + "y", kTrailBar, KeywordMode::All, true, ""},
  };
  for (const auto& c : cases) {
    Text found = "stale";
    EXPECT_EQ(ContainsKeywords(c.text, c.list, c.mode, &found), c.result) << c.text << " / " << c.list;
    if (c.mode == KeywordMode::Any) {
      EXPECT_EQ(found, c.found) << c.list;
    }
  }
}

TEST(TextCodec, TextBetweenForwardWalksAndStopsAtMinusTwo) {
  int start = 0;
  EXPECT_EQ(TextBetween("[x][y]", "[", "]", start), "x");
  EXPECT_EQ(start, 3);
  EXPECT_EQ(TextBetween("[x][y]", "[", "]", start), "y");
  EXPECT_EQ(TextBetween("[x][y]", "[", "]", start), "");
  EXPECT_EQ(start, -2);
  EXPECT_EQ(TextBetween("[z]", "[", "]", start), "");  // -2 sticks
  EXPECT_EQ(start, -2);
}

TEST(TextCodec, TextBetweenSingleSearches) {
  struct Case {
    Text text, left, right;
    int start;
    Text result;
    int startAfter;
  } cases[] = {
      {"<option value=1>Name</option>", ">", "<", 0, "Name", 21},
      {"[B]x[/b]", "[b]", "[/B]", 0, "x", 8},        // letter case ignored
      {"a=\"v\"", "a=''", "''", 0, "v", 5},          // '' written for "
      {"<a href=x>", "href=\"", "\">", 0, "x", 10},  // retried without quotes
      {"value=abc>", "value=\"", "\"", 0, "", -2},   // retry would empty the right marker
      {"a,b", "", ",", 0, "a", 2},                   // empty left: at the start
      {"k=v", "=", "", 0, "v", 3},                   // empty right: the end
      {"k=v", "", "", 3, "", -2},                    // nothing left to walk
      {"[x", "[", "]", 0, "", -2},                   // unbalanced
      {"]x[", "[", "]", 0, "", -2},
      {"[]", "[", "]", 0, "", 2},     // empty piece is a success
      {"[x]", "[", "]", -1, "x", 3},  // negative counts as 0
      {"[x]", "[", "]", 99, "", -2},
      {"", "[", "]", 0, "", -2},
      // A trail byte '[' is no marker.
      {kTrailBracket + "x]", "[", "]", 0, "", -2},
      {kTrailBracket + "[" + kTrailA + "]", "[", "]", 0, kTrailA, 6},
      // A start inside a character moves to the next character.
      {kTrailBracket + "[x]", "[", "]", 1, "x", 5},
  };
  for (const auto& c : cases) {
    int start = c.start;
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, start), c.result) << c.text << " " << c.left << c.right;
    EXPECT_EQ(start, c.startAfter) << c.text << " " << c.left << c.right;
  }
}

TEST(TextCodec, TextBetweenBackward) {
  struct Case {
    Text text, left, right;
    Text result;
    int startAfter;
  } cases[] = {
      {"a'b'c');", "'", "');", "c", 8},
      {"<script>x(\"/up/1.jpg\");</script>", "\"", "\");</script>", "/up/1.jpg", 32},
      {"x(/up/1.jpg\");</script>", "\"", "\");</script>", "", -2},  // no retry to an empty left marker
      {"ab);</script>", "\"", "\");</script>", "", -2},
      {"abc;", "", ";", "abc", 4},
      {"AB'x'C');", "b'", "c');", "x'", 9},
  };
  for (const auto& c : cases) {
    int start = 0;
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, start, Direction::Backward), c.result) << c.text;
    EXPECT_EQ(start, c.startAfter) << c.text;
  }

  // The guard keeps a later piece from taking the quote of an earlier right marker.
  const Text answer = "\"one\");</script>zz\");</script>\"two\");</script>";
  int start = 0, guard = 0;
  EXPECT_EQ(TextBetween(answer, "\"", "\");</script>", start, Direction::Backward, &guard), "one");
  EXPECT_EQ(guard, 16);
  EXPECT_EQ(TextBetween(answer, "\"", "\");</script>", start, Direction::Backward, &guard), "");
  EXPECT_EQ(start, -2);
  start = 30;
  EXPECT_EQ(TextBetween(answer, "\"", "\");</script>", start, Direction::Backward, &guard), "two");
}

TEST(TextCodec, ReplaceEach) {
  struct Case {
    Text text, finds, replacements;
    bool ignoreCase;
    Text result;
  } cases[] = {
      {"HTTPS://Example.com//", "http://|https://|//", "", true, "Example.com"},
      {"HTTP://a", "http://", "", false, "HTTP://a"},
      {"abc", "a|b", "b", false, "c"},                // a->b, then b->"" (padding) takes both
      {"&amp;lt;", "&amp;|&lt;", "&|<", false, "<"},  // later finds see earlier results
      {"aaa", "a", "aa", false, "aaaaaa"},            // inserted text is not searched again
      {"x||y", "||", "", false, "x||y"},              // empty find texts are skipped
      {kTrailA + "a", "A", "-", true, kTrailA + "-"},
      {"x" + kTrailBar + "y", "y|" + kTrailBar, "z|", false, "xz"},
      {"", "a", "b", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceEach(c.text, c.finds, c.replacements, c.ignoreCase), c.result) << c.text;
}

TEST(TextCodec, HugeTextsStayLinear) {
  const Text big = Text(1 << 20, 'a') + "[end]";
  int start = 0;
  EXPECT_EQ(TextBetween(big, "[", "]", start), "end");
  EXPECT_EQ(ReplaceEach(big, "a", "", true), "[end]");
  EXPECT_TRUE(ContainsKeywords(big, "[end]", KeywordMode::All));
}

}  // namespace
}  // namespace pm
