/*
 * Runs the random text window, where one click handler both starts a generation and stops a
 * running one, deciding by the caption on the button. Generation is synchronous, but
 * GenerateGroups runs the event pump before each group, so the handler can be entered again while
 * the outer call is still looping; the two calls meet in stop_. Restore and Save carry the options
 * and lengths between the controls and one section of the settings store.
 */
#include "texttools/random_text_tool.h"

#include "config/config_store.h"
#include "platform/clock.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "text/text_numbers.h"
#include "texttools/char_lists.h"
#include "texttools/random_text.h"

namespace pm {

namespace {

using ui::Ui;

struct Names {
  Text window = Gb(ui::names::kRandomTextWindow);
  Text section = Gb("随机文本生成器");
  Text digits = Gb("选择框有数字"), lower = Gb("选择框有小字母"), upper = Gb("选择框有大字母"),
       fullWidth = Gb("选择框转为全角"), traditional = Gb("选择框转为繁体");
  Text list0 = Gb("单选框最常用"), list1 = Gb("单选框一般常用"), list2 = Gb("单选框次要常用");
  Text from = Gb("编辑框字数1"), to = Gb("编辑框字数2"), groups = Gb("编辑框组数");
  Text fromKey = Gb("字数1"), toKey = Gb("字数2"), groupsKey = Gb("组数");
  Text lettersButton = Gb("按钮生成数母"), chineseButton = Gb("按钮生成汉字");
  Text lettersIdle = Gb("生成随机数字字母"), chineseIdle = Gb("生成随机汉字");
  Text busyCaption = Gb("点我停止生成"), stoppingCaption = Gb("正在停止中");
  Text result = Gb("编辑框结果");
};

// The names are converted once, at first use, so references to them stay valid through every
// nested click.
const Names& N() {
  static const Names names;
  return names;
}

bool Checked(const Text& control) { return Ui().GetChecked(N().window, control); }

// The first list's button is not asked, so 0 is also the answer when no list button is checked.
int ChosenList() {
  if (Checked(N().list1)) return 1;
  if (Checked(N().list2)) return 2;
  return 0;
}

}  // namespace

void RandomTextTool::OnGenerateClicked(Kind kind) {
  const Names& n = N();
  const bool letters = kind == Kind::LettersAndDigits;
  const Text& button = letters ? n.lettersButton : n.chineseButton;
  const Text& idle = letters ? n.lettersIdle : n.chineseIdle;
  const Text& other = letters ? n.chineseButton : n.lettersButton;
  // Any caption but the idle one means a run is under way. This nested call only raises the flag;
  // the outer call's loop ends after its current group and restores the buttons.
  if (Ui().GetText(n.window, button) != idle) {
    Ui().SetText(n.window, button, n.stoppingCaption);
    stop_ = true;
    return;
  }

  // Cleared before the loop, or the stop of an earlier run would end this one after its first
  // group.
  stop_ = false;
  busy_ = true;
  Ui().SetText(n.window, button, n.busyCaption);
  Ui().SetEnabled(n.window, other, false);
  // Options are read once, before the first group, so boxes changed during the run do not mix
  // styles within one result.
  const LetterClasses classes{Checked(n.digits), Checked(n.lower), Checked(n.upper)};
  const bool fullWidth = Checked(n.fullWidth);
  const bool traditional = Checked(n.traditional);
  const std::string_view list = CharacterList(ChosenList());
  Random::Reseed();

  const int from = IntegerOf(Ui().GetText(n.window, n.from));
  const int to = IntegerOf(Ui().GetText(n.window, n.to));
  const int groups = IntegerOf(Ui().GetText(n.window, n.groups));
  // The lambdas capture locals by reference, which holds because GenerateGroups finishes within
  // this call.
  std::function<Text(int)> makeGroup;
  if (letters) {
    makeGroup = [&](int length) { return RandomLetterGroup(length, classes, fullWidth); };
  } else {
    makeGroup = [&](int length) {
      Text group = RandomChineseGroup(length, list);
      return traditional ? ToTraditional(group) : group;
    };
  }
  const Text result = GenerateGroups(from, to, groups, makeGroup, stop_);

  Ui().SetText(n.window, n.result, result);
  Ui().SetEnabled(n.window, other, true);
  Ui().SetText(n.window, button, idle);
  busy_ = false;
}

void RandomTextTool::Stop() {
  if (busy_) stop_ = true;
}

void RandomTextTool::CopyResult() { Ui().Ask().SetClipboardText(Ui().GetText(N().window, N().result)); }

void RandomTextTool::Restore(ConfigStore& store) {
  const Names& n = N();
  // The section is chosen first because the keys below name none themselves.
  store.SetSection(n.section);
  for (const Text* box : {&n.digits, &n.lower, &n.upper, &n.fullWidth, &n.traditional, &n.list0, &n.list1, &n.list2})
    store.RestoreCheckState(n.window, *box);
  const std::pair<const Text*, const Text*> texts[] = {
      {&n.from, &n.fromKey}, {&n.to, &n.toKey}, {&n.groups, &n.groupsKey}};
  for (const auto& [box, key] : texts) Ui().SetText(n.window, *box, store.ReadText(*key, Ui().GetText(n.window, *box)));
}

void RandomTextTool::Save(ConfigStore& store) {
  const Names& n = N();
  store.SetSection(n.section);
  ConfigStore::Batch batch(store);
  for (const Text* box : {&n.digits, &n.lower, &n.upper, &n.fullWidth, &n.traditional, &n.list0, &n.list1, &n.list2})
    store.SaveCheckState(n.window, *box);
  store.WriteText(n.fromKey, Ui().GetText(n.window, n.from));
  store.WriteText(n.toKey, Ui().GetText(n.window, n.to));
  store.WriteText(n.groupsKey, Ui().GetText(n.window, n.groups));
}

}  // namespace pm
