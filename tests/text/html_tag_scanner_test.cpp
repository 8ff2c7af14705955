#include "text/html_tag_scanner.h"

#include <gtest/gtest.h>

#include "platform/gbtext.h"

namespace pm {
namespace {

Text FormHash(const Text& page) {
  HtmlTagScanner scanner;
  return HtmlTagScanner::GetAttribute(scanner.FindElement(page, "input", {"name"}, {"FORM_HASH"}), "value");
}

TEST(HtmlTagScanner, ReadsTheFormHashHoweverTheInputIsWritten) {
  struct Case {
    const char* page;
    const char* hash;
  } cases[] = {
      {"<form><input type=\"hidden\" name=\"FORM_HASH\" value=\"a1b2\" /></form>", "a1b2"},
      {"<FORM><INPUT TYPE='hidden' NAME='FORM_HASH' VALUE='A1B2'></FORM>", "A1B2"},
      {"<input value=\"v9\" name='form_hash'>", "v9"},
      {"<input name=FORM_HASH value=ab12>", "ab12"},
      {"<input name=FORM_HASH value=ab12/>", "ab12/"},        // a bare value keeps the slash
      {"<input name=\" FORM_HASH \" value=\"x\">", "x"},      // candidates are trimmed
      {"<input name=\"FORM_HASH\" value = \"x y\">", "x y"},  // the result is normalised first
      // The first qualifying input wins; values compare without letter case.
      {"<input name=\"form_hash\" value=\"lower\"><input name=\"FORM_HASH\" value=\"upper\">", "lower"},
      // Name prefixes are other tags.
      {"<inputx name=\"FORM_HASH\" value=\"no\"><input2 name=FORM_HASH value=no><input name=\"FORM_HASH\" "
       "value=\"yes\">",
       "yes"},
      // Conditions are tested before normalisation: spaces around "=" miss.
      {"<input name = \"FORM_HASH\" value=\"x\">", ""},
      // The name must follow a space.
      {"<input data-name=\"FORM_HASH\" value=\"x\">", ""},
      {"<input name=\"FORM_HASH_2\" value=\"x\">", ""},
      {"<input name=\"FORM_HASH\" value=\"\">", ""},
      {"<input name=\"FORM_HASH\" value=\"x\"", ""},  // no ">"
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormHash(c.page), c.hash) << c.page;
}

TEST(HtmlTagScanner, AnyConditionQualifiesAndEmptyValuesOnlyNeedTheAttribute) {
  HtmlTagScanner s;
  const TextList names = {"id", "name"}, values = {"cid", "cid"};
  EXPECT_EQ(s.FindElement("<select id=\"x\"></select><select name='CID'>a</select>", "select", names, values),
            "<select name='CID'>a</select>");
  EXPECT_EQ(s.FindElement("<select id=cid>b</select>", "select", names, values), "<select id=cid>b</select>");
  EXPECT_EQ(s.FindElement("<select id=\"x\"></select>", "select", names, values), "");

  const Text page = "<img alt=a><img class=x src=\"a.jpg\"/><img src=b.png>";
  EXPECT_EQ(s.FindElement(page, "img", {"src"}, {""}), "<img class=x src=\"a.jpg\"/>");
  EXPECT_EQ(s.FindElement(page, "img", {"src"}, {""}, 2), "<img src=b.png>");
  EXPECT_EQ(s.FindElement(page, "img", {}, {}, 1), "<img alt=a>");
  EXPECT_EQ(s.FindElement(page, "img", {}, {}, 3), "<img src=b.png>");
  EXPECT_EQ(s.FindElement(page, "img", {}, {}, 4), "");
  EXPECT_EQ(s.LastResult(), "");
  EXPECT_EQ(s.FindElement(page, "IMG", {"SRC"}, {"B.PNG"}), "<img src=b.png>");
  EXPECT_EQ(s.LastResult(), "<img src=b.png>");
}

TEST(HtmlTagScanner, ElementEndsAtItsOwnClosingTag) {
  struct Case {
    const char* page;
    const char* tag;
    bool inner;
    const char* element;
  } cases[] = {
      {"<div id=a><div>x</div>y</div>z", "div", false, "<div id=a><div>x</div>y</div>"},
      {"<DIV><Div>x</DIV></dIv>", "div", false, "<DIV><Div>x</DIV></dIv>"},
      {"<div><div>never closed</div>", "div", false, "<div>"},     // nesting unbalanced: the start tag alone
      {"<div><divx>a</div>", "div", false, "<div><divx>a</div>"},  // divx is not a div
      {"<p>a<br/>b</p>", "br", false, "<br/>"},
      {"<html><BODY class=x>Hi <b>there</b></BODY></html>", "body", true, "Hi <b>there</b>"},
      {"<html><body>no end", "body", true, ""},
      {"<html><body>no end", "body", false, "<body>"},
      {"<body/>", "body", true, ""},
      {"<p>a = b and c\t=\r\nd</p>", "p", true, "a=b and c=d"},
      {"<p></p>", "p", true, ""},
  };
  HtmlTagScanner s;
  for (const auto& c : cases) EXPECT_EQ(s.FindElement(c.page, c.tag, {}, {}, 0, c.inner), c.element) << c.page;
}

TEST(HtmlTagScanner, EmptyTagNameTakesAnyElementButNoClosingTag) {
  HtmlTagScanner s;
  EXPECT_EQ(s.FindElement("</x><section id=main><p>x</p></section>", "", {"id"}, {"main"}),
            "<section id=main><p>x</p></section>");
  EXPECT_EQ(s.FindElement("</x><b>y</b>", ""), "<b>y</b>");
  EXPECT_EQ(s.FindElement("<ul\r\nclass=a><li>1</li></ul>", "", {}, {}, 0, true), "<li>1</li>");
  EXPECT_EQ(s.FindElement("a<>b", ""), "<>");
  // Names with punctuation nest like any other; a prefix name is another tag.
  EXPECT_EQ(s.FindElement("<my-tag a=1><my-tag>in</my-tag></my-tag>", ""), "<my-tag a=1><my-tag>in</my-tag></my-tag>");
  EXPECT_EQ(s.FindElement("<o:p><o>x</o></o:p>", "", {}, {}, 2), "<o>x</o>");
  EXPECT_EQ(s.FindElement("<b<i>x</b>", ""), "<b<i>x</b>");  // a name ends at "<"
}

TEST(HtmlTagScanner, RecordsNestedElementsAndKeepsThemAcrossSingleSearches) {
  HtmlTagScanner s;
  const Text select =
      "<select name=cid><option value=\"1\">A</option><option value='2' selected>B</option>"
      "<option value=3>C</option></select>";
  ASSERT_EQ(s.CountElements(select, "option"), 3);
  EXPECT_EQ(s.MatchCount(), 3);
  EXPECT_EQ(s.ElementAt(1), "<option value=\"1\">A</option>");
  EXPECT_EQ(HtmlTagScanner::GetAttribute(s.ElementAt(2), "value"), "2");
  EXPECT_EQ(HtmlTagScanner::GetAttribute(s.ElementAt(3), "value"), "3");
  EXPECT_EQ(s.ElementAt(0), "");
  EXPECT_EQ(s.ElementAt(4), "");

  // A single search in another page leaves the recorded matches alone.
  EXPECT_EQ(s.FindElement("<b>x</b>", "b"), "<b>x</b>");
  EXPECT_EQ(s.ElementAt(3), "<option value=3>C</option>");

  // Nested elements of the same name are recorded too, outer first.
  EXPECT_EQ(s.FindElement("<div><div>in</div></div>", "div", {}, {}, -1), "2");
  EXPECT_EQ(s.ElementAt(1), "<div><div>in</div></div>");
  EXPECT_EQ(s.ElementAt(2), "<div>in</div>");
  EXPECT_EQ(s.FindElement("<p>a</p><p x = 1>b</p>", "p", {}, {}, -1, true), "2");
  EXPECT_EQ(s.ElementAt(2), "b");

  // A list of names is searched name by name; no name means every tag.
  EXPECT_EQ(s.CountElements("<b>1</b><i>2</i><b>3</b>", "i|b"), 3);
  EXPECT_EQ(s.ElementAt(1), "<i>2</i>");
  EXPECT_EQ(s.ElementAt(3), "<b>3</b>");
  EXPECT_EQ(s.CountElements("<b>1</b><i>2</i></b>", ""), 2);
  EXPECT_EQ(s.CountElements("<b>1</b>", "option"), 0);

  s.Clear();
  EXPECT_EQ(s.ElementAt(1), "");
}

// The last result is a natural document for the next search (the form, then
// an input inside it); searching it must not spoil it first.
TEST(HtmlTagScanner, LastResultCanBeSearchedAgain) {
  HtmlTagScanner s;
  s.FindElement("<body><form id=f><input name=FORM_HASH value=h1></form></body>", "form", {"id"}, {"f"});
  EXPECT_EQ(s.FindElement(s.LastResult(), "form"), "<form id=f><input name=FORM_HASH value=h1></form>");
  EXPECT_EQ(s.FindElement(s.LastResult(), "input", {"name"}, {"FORM_HASH"}), "<input name=FORM_HASH value=h1>");
  EXPECT_EQ(s.FindElement(s.LastResult(), "img"), "");
  EXPECT_EQ(s.FindElement("<b>x</b>", "b"), "<b>x</b>");
  EXPECT_EQ(s.FindElement(s.LastResult(), "b", {}, {}, 0, true), "x");
}

TEST(HtmlTagScanner, GetAttributeForms) {
  struct Case {
    const char* element;
    const char* name;
    const char* value;
  } cases[] = {
      {"<img src=\"a.jpg\" alt='x'>", "src", "a.jpg"},
      {"<img SRC='a.jpg'>", "src", "a.jpg"},
      {"<img src=a.jpg alt=x>", "src", "a.jpg"},
      {"<img src=a.jpg>", "src", "a.jpg"},
      {"<img src=\" a.jpg \">", "src", "a.jpg"},
      {"<img data-src=\"lazy.jpg\">", "src", "lazy.jpg"},  // second pass: the name alone
      {"<img data-src=\"lazy.jpg\" src=\"real.jpg\">", "src", "real.jpg"},
      {"<img src=\"\" data-src=\"lazy.jpg\">", "src", ""},  // explicitly empty ends the search
      {"<img src='' data-src=\"lazy.jpg\">", "src", ""},
      {"<img alt=x>", "src", ""},
      {"<img src=", "src", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlTagScanner::GetAttribute(c.element, c.name), c.value) << c.element;
}

TEST(HtmlTagScanner, DoubleByteCharactersAreNeverSplit) {
  // 0x81 0x76 is one character whose trail byte reads 'v'; 0x81 0x41 one whose
  // trail reads 'A' and differs from 0x81 0x61.
  EXPECT_EQ(HtmlTagScanner::GetAttribute("<x t=\x81value=\"bad\">", "value"), "");
  HtmlTagScanner s;
  EXPECT_EQ(s.FindElement("<a n=\"\x81"
                          "A\">x</a>",
                          "a", {"n"},
                          {"\x81"
                           "a"}),
            "");
  EXPECT_EQ(s.FindElement("<a n=\"\x81"
                          "A\">x</a>",
                          "a", {"n"},
                          {"\x81"
                           "A"}),
            "<a n=\"\x81"
            "A\">x</a>");
  const Text page = "<P>" + Gb("中文标题") + "</P>";
  EXPECT_EQ(s.FindElement(page, "p", {}, {}, 0, true), Gb("中文标题"));
}

TEST(HtmlTagScanner, NormaliseEquals) {
  struct Case {
    Text in, out;
  } cases[] = {
      {"a = b", "a=b"},
      {Gb("a　=　b"), "a=b"},
      {Gb("中 = 文"), Gb("中=文")},
      {"x = y = z", "x=y=z"},
      {"a==b", "a==b"},
      {"a\t\r\n=\nb", "a=b"},
      {"a" + std::string(12, ' ') + "=" + std::string(12, ' ') + "b", "a  =  b"},  // ten on each side
      {"no equals here", "no equals here"},
      {"", ""},
  };
  HtmlTagScanner s;
  for (const auto& c : cases) EXPECT_EQ(s.NormaliseEquals(c.in), c.out) << c.in;
}

TEST(HtmlTagScanner, HostilePagesStayLinear) {
  HtmlTagScanner s;
  const int depth = 20000;
  Text nested;
  for (int i = 0; i < depth; ++i) nested += "<div>";
  for (int i = 0; i < depth; ++i) nested += "</div>";
  EXPECT_EQ(s.FindElement(nested, "div"), nested);
  EXPECT_EQ(s.CountElements(nested, "div"), depth);
  EXPECT_EQ(s.ElementAt(depth), "<div></div>");
  EXPECT_EQ(s.CountElements(nested, ""), depth);

  Text unterminated;
  for (int i = 0; i < 100000; ++i) unterminated += "<input name=";
  EXPECT_EQ(s.FindElement(unterminated, "input", {"name"}, {"FORM_HASH"}), "");
  unterminated += ">";  // now every candidate's start tag runs to the very end
  EXPECT_EQ(s.FindElement(unterminated, "input", {"name"}, {"FORM_HASH"}), "");
  EXPECT_EQ(s.CountElements(unterminated, "input", {"name"}, {""}), 100000);

  // Every tag searched, each of another name.
  Text distinct;
  for (int i = 0; i < 20000; ++i) distinct += "<t" + std::to_string(i) + "></t" + std::to_string(i) + ">";
  EXPECT_EQ(s.CountElements(distinct, ""), 20000);
  EXPECT_EQ(s.ElementAt(20000), "<t19999></t19999>");
  Text overlapping;
  for (int i = 0; i < 50000; ++i) overlapping += "<a";
  overlapping += "></a>";
  EXPECT_EQ(s.CountElements(overlapping, ""), 50000);
}

}  // namespace
}  // namespace pm
