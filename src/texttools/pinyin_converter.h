#pragma once
// The behaviour of the pinyin converter window, reached through the toolkit
// facade by control name (window ui::names::kPinyinWindow).
#include "platform/text.h"

namespace pm {

class ConfigStore;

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

// The options as the window's controls show them.
PinyinOptions PinyinWindowOptions();

// `选择框保留空格` and `选择框保留换行` are enabled exactly while
// `选择框清除非字母` is ticked.
void UpdatePinyinKeepEnabling();
// `按钮粘贴汉字`: the clipboard text replaces the input.
void PastePinyinInput();
// `按钮转换拼音`: converts the input into the result box.
void ConvertPinyinWindow();
// `按钮复制结果`: the result onto the clipboard.
void CopyPinyinResult();

// The four radios and the boxes "首拼模式", "保留空格" and "清除非字母" in the
// section "汉字拼音转换器" (a missing key leaves the control as it is);
// Restore then applies the enabling rule. "保留换行" is never stored.
void RestorePinyinConverter(ConfigStore& store);
void SavePinyinConverter(ConfigStore& store);

}  // namespace pm
