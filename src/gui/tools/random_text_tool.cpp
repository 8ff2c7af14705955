/*
 * Fills the result box with random letter or Chinese groups, using one button per kind both to
 * start and to stop. OnGenerateClicked() generates within the call itself; a click that comes in
 * during it finds busy_ set and only raises stop_, which GenerateGroups() is given. The
 * interrupted call then finishes as usual and resets the buttons.
 */
#include "gui/tools/random_text_tool.h"

#include "config/config_store.h"
#include "gui/tools/tools_controls.h"
#include "gui/window_controls.h"
#include "platform/clock.h"
#include "text/text_numbers.h"
#include "texttools/char_lists.h"
#include "texttools/random_text.h"

namespace pm {

namespace {

using namespace gui::random_text;

const Text& Section() {
  static const Text section = Gb("随机文本生成器");
  return section;
}

// The stored boxes and radios, in the order they are restored.
constexpr Control kStoredChecks[] = {kDigits,      kLowerCase,  kUpperCase, kFullWidth,
                                     kTraditional, kMostCommon, kCommon,    kLessCommon};

// The length and count boxes with their keys.
struct StoredBox {
  Control box;
  const char* key;
};
constexpr StoredBox kStoredBoxes[] = {{kShortest, "字数1"}, {kLongest, "字数2"}, {kGroups, "组数"}};

int ChosenList() {
  if (GetChecked(kCommon)) return 1;
  if (GetChecked(kLessCommon)) return 2;
  // The first list also serves when no list is ticked.
  return 0;
}

}  // namespace

void RandomTextTool::OnGenerateClicked(Kind kind) {
  static const Text kLettersIdle = Gb("生成随机数字字母"), kChineseIdle = Gb("生成随机汉字");
  static const Text kBusy = Gb("点我停止生成"), kStopping = Gb("正在停止中");
  const bool letters = kind == Kind::LettersAndDigits;
  const Control button = letters ? kLetters : kChinese;
  const Text& idle = letters ? kLettersIdle : kChineseIdle;
  const Control other = letters ? kChinese : kLetters;
  if (busy_) {
    // The other button is disabled while one generates.
    if (kind != busyKind_) return;
    SetText(button, kStopping);
    stop_ = true;
    return;
  }

  // Cleared before the run, so a stop request left from the last one cannot end this one early.
  stop_ = false;
  busy_ = true;
  busyKind_ = kind;
  SetText(button, kBusy);
  SetEnabled(other, false);
  // The options are read once here; ticking a box during the run affects the next one.
  const LetterClasses classes{GetChecked(kDigits), GetChecked(kLowerCase), GetChecked(kUpperCase)};
  const bool fullWidth = GetChecked(kFullWidth);
  const bool traditional = GetChecked(kTraditional);
  // A view, not a copy: the characters must stay alive until the generation ends.
  const std::string_view list = CharacterList(ChosenList());
  Random::Reseed();

  const int from = IntegerOf(GetText(kShortest));
  const int to = IntegerOf(GetText(kLongest));
  const int groups = IntegerOf(GetText(kGroups));
  std::function<Text(int)> makeGroup;
  if (letters) {
    // Captures locals by reference, so the function may be used only within this call.
    makeGroup = [&](int length) { return RandomLetterGroup(length, classes, fullWidth); };
  } else {
    makeGroup = [&](int length) {
      Text group = RandomChineseGroup(length, list);
      return traditional ? ToTraditional(group) : group;
    };
  }
  const Text result = GenerateGroups(from, to, groups, makeGroup, stop_);

  // Reached after a stop as well: whatever GenerateGroups() returned is shown, and the idle
  // caption replaces the stopping one.
  SetText(kResult, result);
  SetEnabled(other, true);
  SetText(button, idle);
  busy_ = false;
}

void RandomTextTool::Stop() {
  // Without a run in progress there is nothing to stop.
  if (busy_) stop_ = true;
}

void RandomTextTool::CopyResult() { ui::Ui().Ask().SetClipboardText(GetText(kResult)); }

void RandomTextTool::Restore(ConfigStore& store) {
  store.SetSection(Section());
  for (const Control box : kStoredChecks) RestoreCheckState(store, gui::WindowName<Window>(), box.Gb());
  // The box's present text is the default, so a missing key leaves it as it is.
  for (const auto& [box, key] : kStoredBoxes) SetText(box, store.ReadText(Gb(key), GetText(box)));
}

void RandomTextTool::Save(ConfigStore& store) {
  store.SetSection(Section());
  ConfigStore::Batch batch(store);
  for (const Control box : kStoredChecks) SaveCheckState(store, gui::WindowName<Window>(), box.Gb());
  for (const auto& [box, key] : kStoredBoxes) store.WriteText(Gb(key), GetText(box));
}

}  // namespace pm
