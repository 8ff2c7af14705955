/*
 * Gives compile-time names to the controls of two windows, so that code elsewhere can refer to a
 * control by a constant instead of a loose string. Each namespace pairs a Window type, which
 * carries the window's name, with a Control type built on it, then defines the constants and
 * gathers them in kAll. The strings have to equal the control names in the forms, and nothing here
 * ties the two together at compile time.
 */
#pragma once
// The text tools' controls by name (forms: pinyin_converter_window.ui,
// random_text_window.ui).
#include "gui/control_name.h"
#include "platform/window_names.h"

namespace pm::gui::pinyin {

// Serves as the argument of ControlName, which gives this window a Control type of its own: both
// windows have a "按钮复制结果", yet the two kCopy constants differ in type.
struct Window {
  static constexpr const char* kName = ui::names::kPinyinWindow;
};
using Control = ControlName<Window>;

inline constexpr Control kFirstLetterUpper{"单选框首字母大写"};
inline constexpr Control kEachSyllableUpper{"单选框拼音首大写"};
inline constexpr Control kAllUpper{"单选框全部大写"};
inline constexpr Control kAllLower{"单选框全部小写"};
inline constexpr Control kInitialsOnly{"选择框首拼模式"};
inline constexpr Control kStripNonLetters{"选择框清除非字母"};
inline constexpr Control kKeepSpaces{"选择框保留空格"};
inline constexpr Control kKeepLineBreaks{"选择框保留换行"};
inline constexpr Control kInput{"编辑框汉字"};
inline constexpr Control kPaste{"按钮粘贴汉字"};
inline constexpr Control kConvert{"按钮转换拼音"};
inline constexpr Control kResult{"编辑框结果"};
inline constexpr Control kCopy{"按钮复制结果"};

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {kFirstLetterUpper,
                                   kEachSyllableUpper,
                                   kAllUpper,
                                   kAllLower,
                                   kInitialsOnly,
                                   kStripNonLetters,
                                   kKeepSpaces,
                                   kKeepLineBreaks,
                                   kInput,
                                   kPaste,
                                   kConvert,
                                   kResult,
                                   kCopy};

}  // namespace pm::gui::pinyin

namespace pm::gui::random_text {

struct Window {
  static constexpr const char* kName = ui::names::kRandomTextWindow;
};
using Control = ControlName<Window>;

inline constexpr Control kDigits{"选择框有数字"};
inline constexpr Control kLowerCase{"选择框有小字母"};
inline constexpr Control kUpperCase{"选择框有大字母"};
inline constexpr Control kFullWidth{"选择框转为全角"};
inline constexpr Control kMostCommon{"单选框最常用"};
inline constexpr Control kCommon{"单选框一般常用"};
inline constexpr Control kLessCommon{"单选框次要常用"};
inline constexpr Control kTraditional{"选择框转为繁体"};
// The names of this pair differ only in the final digit, 1 for the shortest and 2 for the longest.
inline constexpr Control kShortest{"编辑框字数1"};
inline constexpr Control kLongest{"编辑框字数2"};
inline constexpr Control kGroups{"编辑框组数"};
// The window connects the button of this name to Kind::LettersAndDigits, and "按钮生成汉字" to
// Kind::Chinese.
inline constexpr Control kLetters{"按钮生成数母"};
inline constexpr Control kCopy{"按钮复制结果"};
inline constexpr Control kChinese{"按钮生成汉字"};
inline constexpr Control kResult{"编辑框结果"};

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {kDigits, kLowerCase,  kUpperCase,   kFullWidth, kMostCommon,
                                   kCommon, kLessCommon, kTraditional, kShortest,  kLongest,
                                   kGroups, kLetters,    kCopy,        kChinese,   kResult};

}  // namespace pm::gui::random_text
