#pragma once
// The pinyin converter's conversion: the options the window offers and the
// text they make of the input.
#include "platform/text.h"

namespace pm {

struct PinyinOptions {
  int style = 2;  // ToPinyin style: 1..4
  bool initialsOnly = false;
  bool stripNonLetters = true;
  bool keepSpaces = false;     // while stripping
  bool keepLineBreaks = true;  // while stripping
};

// The pattern of everything that stripping removes: "[^a-zA-Z", a space when
// spaces are kept, \r\n when line breaks are kept, "]".
Text NonLetterPattern(bool keepSpaces, bool keepLineBreaks);

// ToPinyin with one space as the separator, then, when stripping, every
// character that the pattern names removed.
Text ConvertToPinyinText(const Text& text, const PinyinOptions& options);

}  // namespace pm
