#include "platform/regex_facility.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pm {
namespace {

// GB18030 characters whose trail byte is an ASCII character.
const Text kTrailA = "\x81\x41";          // 丄, trail 'A'
const Text kTrailBracket = "\x81\x5D";    // 乚, trail ']'
const Text kTrailBackslash = "\x81\x5C";  // 乗, trail '\\'

TEST(RegexFacility, WildcardToPatternEscapesAndTranslates) {
  struct Case {
    Text wildcard, pattern;
  } cases[] = {
      {"*.txt", ".*\\.txt"},
      {"a?b", "a.?b"},
      {"\\^$+.{}[]=()-\"", "\\\\\\^\\$\\+\\.\\{\\}\\[\\]\\=\\(\\)\\-\\\""},
      {"x|y,#&", "x|y,#&"},  // not escaped: stays an alternation, as before
      {"", ""},
      {kTrailBackslash + "*", kTrailBackslash + ".*"},  // a trail byte is not a backslash
  };
  for (const auto& c : cases) EXPECT_EQ(RegexFacility::WildcardToPattern(c.wildcard), c.pattern) << c.wildcard;
}

TEST(RegexFacility, FileFilterMatchesAnywhereWithoutCase) {
  RegexFacility filter;
  ASSERT_TRUE(filter.Create(RegexFacility::WildcardToPattern("*.txt"), true, true, false));
  struct Case {
    Text name;
    int count;
  } cases[] = {
      {"a.txt", 1}, {"A.TXT", 1}, {"a.txt.bak", 1},    {"a.txt.txt", 1},  // Global off: at most 1
      {"atxt", 0},  {"a.tx", 0},  {Gb("文章.Txt"), 1}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(filter.Execute(c.name), c.count) << c.name;

  RegexFacility question;
  ASSERT_TRUE(question.Create(RegexFacility::WildcardToPattern("a?.htm")));
  EXPECT_EQ(question.Execute("a.htm"), 1);  // ? is zero or one character
  EXPECT_EQ(question.Execute("ab.html"), 1);
  EXPECT_EQ(question.Execute("abc.htm"), 0);
  // Metacharacters of the wildcard are literal.
  RegexFacility brackets;
  ASSERT_TRUE(brackets.Create(RegexFacility::WildcardToPattern("[1](2).txt")));
  EXPECT_EQ(brackets.Execute("x[1](2).txt"), 1);
  EXPECT_EQ(brackets.Execute("1 2.txt"), 0);
}

TEST(RegexFacility, ExecuteCountsMatchesTheEcmaScriptWay) {
  struct Case {
    Text pattern;
    bool global;
    Text subject;
    int count;
  } cases[] = {
      {"an", true, "banana", 2},
      {"an", false, "banana", 1},
      {"x*", true, "abc", 4},  // empty matches step one character on
      {Gb("中"), true, Gb("中文中"), 2},
      {".", true, Gb("中文"), 2},    // a dot is one character, not one byte
      {"^b", true, "a\r\nb\nb", 2},  // multiline ^ after CR LF and LF
      {"a$", true, "a\r\nba", 2},
      {"[\\s\xA1\xA1]", true,
       "a b\t"
       "\xA1\xA1",
       3},  // \s and the full-width space
      {"\\d+", true, "a1b22", 2},
      {".*", true, "", 1},
  };
  for (const auto& c : cases) {
    RegexFacility re;
    ASSERT_TRUE(re.Create(c.pattern, true, true, c.global)) << c.pattern;
    EXPECT_EQ(re.Execute(c.subject), c.count) << c.pattern << " on " << c.subject;
  }
}

TEST(RegexFacility, FlagsChangeTheMatch) {
  RegexFacility caseSensitive, singleLine;
  ASSERT_TRUE(caseSensitive.Create("abc", false));
  EXPECT_EQ(caseSensitive.Execute("ABC abc"), 1);
  ASSERT_TRUE(singleLine.Create("^b|a$", true, false));
  EXPECT_EQ(singleLine.Execute("a\nb"), 0);
  EXPECT_EQ(singleLine.Execute("a\n"), 0);  // without multiline $ is the very end only
}

TEST(RegexFacility, NeverMatchesInsideADoubleByteCharacter) {
  RegexFacility letterA, bracket;
  ASSERT_TRUE(letterA.Create("a"));
  EXPECT_EQ(letterA.Execute(kTrailA), 0);
  ASSERT_TRUE(bracket.Create("\\]"));
  EXPECT_EQ(bracket.Execute(kTrailBracket + "]"), 1);

  RegexFacility keepLetters;
  ASSERT_TRUE(keepLetters.Create("[^a-zA-Z]"));
  EXPECT_EQ(keepLetters.Replace(kTrailA + "b" + kTrailBracket + "C"), "bC");
}

TEST(RegexFacility, ReplaceForTheProgramsPatterns) {
  struct Case {
    Text pattern, subject, replacement, result;
  } cases[] = {
      // Alias clean-up keeps ASCII letters, hyphen, underscore and comma.
      {"[^a-zA-Z\\-\\_\\,]", Gb("Ab-c_d,e 1.2 中文！"), "", "Ab-c_d,e"},
      // Pinyin window with spaces and line breaks kept.
      {"[^a-zA-Z \\r\\n]", "zhong wen\r\n1x", "", "zhong wen\r\nx"},
      // Blanks around every equals sign collapse, full-width spaces included.
      {Gb("[\\s　]{0,10}=[\\s　]{0,10}"), Gb("a = b　=　c\t=\r\nd"), "=", "a=b=c=d"},
      {Gb("[\\s　]{0,10}=[\\s　]{0,10}"), Text(11, ' ') + "=x", "=", " =x"},  // at most ten
      {"x*", "ab", "-", "-a-b-"},
      {"^", "", "start", "start"},
  };
  for (const auto& c : cases) {
    RegexFacility re;
    ASSERT_TRUE(re.Create(c.pattern)) << c.pattern;
    EXPECT_EQ(re.Replace(c.subject, c.replacement), c.result) << c.pattern;
  }

  RegexFacility firstOnly;
  ASSERT_TRUE(firstOnly.Create("o", true, true, false));
  EXPECT_EQ(firstOnly.Replace("foo", "0"), "f0o");
}

TEST(RegexFacility, ReplacementReferences) {
  RegexFacility re;
  ASSERT_TRUE(re.Create("(\\w+)@(\\w+)(x)?"));
  struct Case {
    Text replacement, result;
  } cases[] = {
      {"$2 at $1", "[b at a]"}, {"<$&>", "[<a@b>]"},
      {"$$1", "[$1]"},          {"$3|$9|$", "[|$9|$]"},  // unset group is empty; no group 9 stays literal
      {"$`$'", "[[]]"},         {Gb("中$1"), Gb("[中a]")},
  };
  for (const auto& c : cases) EXPECT_EQ(re.Replace("[a@b]", c.replacement), c.result) << c.replacement;
}

TEST(RegexFacility, BytesOutsideMatchesComeBackUnchanged) {
  // Invalid GB18030 bytes would turn into '?' on a round trip through UTF-8.
  const Text subject = Text(
                           "\xFF"
                           "a b\x80") +
                       kTrailA + " \x81";
  RegexFacility blank;
  ASSERT_TRUE(blank.Create(" "));
  EXPECT_EQ(blank.Replace(subject), Text("\xFF"
                                         "ab\x80") +
                                        kTrailA + "\x81");
  EXPECT_EQ(blank.Execute(subject), 2);
  // A four-byte sequence outside the mapped range converts to several code points.
  EXPECT_EQ(blank.Replace("a \xE3\x32\x9A\x36 b", "_"), "a_\xE3\x32\x9A\x36_b");

  RegexFacility group;
  ASSERT_TRUE(group.Create("a(.)b"));
  EXPECT_EQ(group.Replace("\xFF"
                          "a\x80"
                          "b",
                          "[$1]"),
            "\xFF[\x80]");
}

TEST(RegexFacility, BadPatternsFailCleanly) {
  for (const Text& bad : {Text("("), Text("[a"), Text("a{2,1}"), Text("\\"), Text("*a"), Text("(?<")}) {
    RegexFacility re;
    EXPECT_FALSE(re.Create(bad)) << bad;
    EXPECT_FALSE(re.IsCreated());
    EXPECT_EQ(re.Execute("a(b"), 0);
    EXPECT_EQ(re.Replace("a(b", "x"), "a(b");
  }
  RegexFacility reused;
  ASSERT_TRUE(reused.Create("a"));
  EXPECT_FALSE(reused.Create("("));
  EXPECT_EQ(reused.Execute("a"), 0);  // the earlier pattern is gone

  RegexFacility never;
  EXPECT_EQ(never.Execute("a"), 0);
  EXPECT_EQ(never.Replace("a", "b"), "a");
}

TEST(RegexFacility, RunawayBacktrackingEndsWithoutAMatch) {
  RegexFacility re;
  ASSERT_TRUE(re.Create("(a|aa)+$"));
  const Text subject = Text(60, 'a') + "b";
  EXPECT_EQ(re.Execute(subject), 0);
  EXPECT_EQ(re.Replace(subject, "x"), subject);
}

TEST(RegexFacility, CopiesAndThreadsShareOnePattern) {
  RegexFacility re;
  ASSERT_TRUE(re.Create(Gb("[中文]")));
  RegexFacility copy = re;
  re = RegexFacility();
  EXPECT_FALSE(re.IsCreated());
  const Text subject = Gb("中文ab中");
  std::vector<std::thread> threads;
  std::vector<int> counts(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) counts[t] += copy.Execute(subject);
    });
  for (auto& th : threads) th.join();
  for (int c : counts) EXPECT_EQ(c, 600);
  EXPECT_EQ(copy.Replace(subject, "x"), "xxabx");
}

}  // namespace
}  // namespace pm
