#include "texttools/pinyin_converter.h"

#include <array>

#include "config/config_store.h"
#include "platform/regex_facility.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "texttools/pinyin.h"

namespace pm {

namespace {

using ui::Ui;

struct Names {
  Text window = Gb(ui::names::kPinyinWindow);
  Text section = Gb("汉字拼音转换器");
  Text firstOnly = Gb("单选框首字母大写"), eachSyllable = Gb("单选框拼音首大写"), allUpper = Gb("单选框全部大写"),
       allLower = Gb("单选框全部小写");
  Text initials = Gb("选择框首拼模式"), strip = Gb("选择框清除非字母"), keepSpaces = Gb("选择框保留空格"),
       keepBreaks = Gb("选择框保留换行");
  Text input = Gb("编辑框汉字"), result = Gb("编辑框结果");
};

const Names& N() {
  static const Names names;
  return names;
}

bool Checked(const Text& control) { return Ui().GetChecked(N().window, control); }

// The stored controls, in the order they are restored.
std::array<const Text*, 7> StoredControls() {
  const Names& n = N();
  return {&n.firstOnly, &n.eachSyllable, &n.allUpper, &n.allLower, &n.initials, &n.keepSpaces, &n.strip};
}

}  // namespace

Text NonLetterPattern(bool keepSpaces, bool keepLineBreaks) {
  Text pattern = "[^a-zA-Z";
  if (keepSpaces) pattern += " ";
  if (keepLineBreaks) pattern += "\\r\\n";
  return pattern + "]";
}

Text ConvertToPinyinText(const Text& text, const PinyinOptions& options) {
  Text converted = ToPinyin(text, options.style, options.initialsOnly, " ");
  if (!options.stripNonLetters) return converted;
  RegexFacility regex;
  regex.Create(NonLetterPattern(options.keepSpaces, options.keepLineBreaks));
  return regex.Replace(converted);
}

PinyinOptions PinyinWindowOptions() {
  const Names& n = N();
  PinyinOptions options;
  if (Checked(n.firstOnly)) {
    options.style = 1;
  } else if (Checked(n.eachSyllable)) {
    options.style = 2;
  } else if (Checked(n.allUpper)) {
    options.style = 3;
  } else {
    options.style = 4;
  }
  options.initialsOnly = Checked(n.initials);
  options.stripNonLetters = Checked(n.strip);
  options.keepSpaces = Checked(n.keepSpaces);
  options.keepLineBreaks = Checked(n.keepBreaks);
  return options;
}

void UpdatePinyinKeepEnabling() {
  const Names& n = N();
  const bool strip = Checked(n.strip);
  Ui().SetEnabled(n.window, n.keepSpaces, strip);
  Ui().SetEnabled(n.window, n.keepBreaks, strip);
}

void PastePinyinInput() { Ui().SetText(N().window, N().input, Ui().Ask().ClipboardText()); }

void ConvertPinyinWindow() {
  const Names& n = N();
  const PinyinOptions options = PinyinWindowOptions();
  const Text input = Ui().GetText(n.window, n.input);
  Ui().SetText(n.window, n.result, ConvertToPinyinText(input, options));
}

void CopyPinyinResult() { Ui().Ask().SetClipboardText(Ui().GetText(N().window, N().result)); }

void RestorePinyinConverter(ConfigStore& store) {
  store.SetSection(N().section);
  for (const Text* control : StoredControls()) store.RestoreCheckState(N().window, *control);
  UpdatePinyinKeepEnabling();
}

void SavePinyinConverter(ConfigStore& store) {
  store.SetSection(N().section);
  ConfigStore::Batch batch(store);
  for (const Text* control : StoredControls()) store.SaveCheckState(N().window, *control);
}

}  // namespace pm
