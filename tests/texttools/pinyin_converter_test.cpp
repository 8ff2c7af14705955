// The converter window's conversion: pinyin with spaces, then the optional strip.
#include "texttools/pinyin_converter.h"

#include <gtest/gtest.h>

#include "platform/charset.h"
#include "platform/gbtext.h"

namespace pm {
namespace {

// The pattern is a negated class, so what stands inside it survives the strip. The first flag adds
// a plain space, the second the line-break characters.
TEST(PinyinConverter, StripPatternNamesWhatIsKept) {
  EXPECT_EQ(NonLetterPattern(false, false), "[^a-zA-Z]");
  EXPECT_EQ(NonLetterPattern(true, false), "[^a-zA-Z ]");
  // The doubled backslashes put the escapes into the pattern as text, not as raw control bytes.
  EXPECT_EQ(NonLetterPattern(false, true), "[^a-zA-Z\\r\\n]");
  EXPECT_EQ(NonLetterPattern(true, true), "[^a-zA-Z \\r\\n]");
}

TEST(PinyinConverter, ConvertsAndStripsAsChosen) {
  // With spaces kept, removing the comma and the 2 leaves the spaces beside them: "Zhong Guo ，Hi
  // 2" becomes "Zhong Guo Hi " with a space at the end.
  const Text input = Gb("中国，Hi 2\r\n北京");
  const struct {
    const char* what;
    // In order: style, initials, strip, keep spaces, keep line breaks. Without the strip, spaces
    // stay even where keep spaces is false.
    PinyinOptions options;
    const char* expected;
  } cases[] = {
      // Without stripping: separating spaces, line breaks and characters without pinyin stay.
      {"no strip", {2, false, false, false, true}, "Zhong Guo ，Hi 2\r\nBei Jing"},
      {"the window's defaults", {2, false, true, false, true}, "ZhongGuoHi\r\nBeiJing"},
      {"strip everything", {2, false, true, false, false}, "ZhongGuoHiBeiJing"},
      {"keep spaces only", {2, false, true, true, false}, "Zhong Guo Hi Bei Jing"},
      {"keep both", {2, false, true, true, true}, "Zhong Guo Hi \r\nBei Jing"},
      {"first letter of the text", {1, false, true, true, true}, "Zhong guo Hi \r\nbei jing"},
      {"capitals, initials", {3, true, true, false, true}, "ZGHi\r\nBJ"},
      {"lower case", {4, false, false, false, true}, "zhong guo ，Hi 2\r\nbei jing"},
  };
  for (const auto& c : cases) EXPECT_EQ(GbToUtf8(ConvertToPinyinText(input, c.options)), c.expected) << c.what;
}

TEST(PinyinConverter, EveryStyleReadsWordsAsWords) {
  // 重庆 chong qing and 长大 zhang da, not the characters' first readings.
  const Text input = Gb("重庆，长大\n音乐");
  // The bare \n comes out as CRLF when breaks are kept. The comma has a separator on both sides,
  // so stripping it leaves two spaces. No separator goes in at a line break, so dropping the break
  // joins DA and YIN.
  const struct {
    const char* what;
    PinyinOptions options;
    const char* expected;
  } cases[] = {
      {"no strip", {2, false, false, false, true}, "Chong Qing ， Zhang Da\r\nYin Yue"},
      {"the window's defaults", {2, false, true, false, true}, "ChongQingZhangDa\r\nYinYue"},
      {"first letter of the text", {1, false, true, true, true}, "Chong qing  zhang da\r\nyin yue"},
      {"capitals", {3, false, true, true, false}, "CHONG QING  ZHANG DAYIN YUE"},
      {"lower case", {4, false, true, false, false}, "chongqingzhangdayinyue"},
      {"initials", {2, true, true, false, true}, "CQZD\r\nYY"},
      {"lower-case initials with spaces", {4, true, true, true, true}, "c q  z d\r\ny y"},
  };
  for (const auto& c : cases) EXPECT_EQ(GbToUtf8(ConvertToPinyinText(input, c.options)), c.expected) << c.what;
}

}  // namespace
}  // namespace pm
