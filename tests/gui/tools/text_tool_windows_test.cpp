// The pinyin converter and random text generator windows (offscreen, scripted clipboard).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <set>

#include "gui/tools/tools_controls.h"
#include "gui/tools/pinyin_converter_window.h"
#include "gui/tools/random_text_window.h"
#include "config/config_store.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "texttools/char_lists.h"
#include "texttools/random_text.h"

namespace pm {
namespace {

using ui::ControlKind;
using ui::Ui;

// Both tools are opened over one owner widget and share one settings store in a temporary folder.
// Tests mostly address the windows by name through Ui(), so a window must be open before its
// controls are read or set. The clipboard is scripted and can be read back after a copy.
class TextToolWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.Open(dir_.GbFile("Tovrik·Pressmill.ini"))); }
  void TearDown() override {
    // The windows were opened with the store and the owner, so they are deleted before those
    // members go. A tool that the test did not open gives null, and deleting that does nothing.
    for (const char* name : {ui::names::kPinyinWindow, ui::names::kRandomTextWindow}) delete Ui().FindWindow(Gb(name));
  }

  QWidget* OpenPinyin() { return OpenPinyinConverter(&owner_, store_); }
  QWidget* OpenRandom() { return OpenRandomTextGenerator(&owner_, store_); }
  // Closes like the window's close control, then lets the deferred deletion happen.
  static void CloseAndDelete(const char* window) {
    ASSERT_TRUE(Ui().CloseWindow(Gb(window)));
    // No event loop runs between the steps of a test, so the pending deletion has to be delivered
    // by hand. Without it the window would still exist and a second opening could return it
    // instead of building a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(Ui().WindowExists(Gb(window)));
  }
  static QAbstractButton* Button(const char* window, const char* name) {
    QWidget* w = Ui().FindWindow(Gb(window));
    // Null stands for a missing window as well as a missing button, so Click reports both the same
    // way.
    return w ? w->findChild<QAbstractButton*>(QString::fromUtf8(name)) : nullptr;
  }
  static void Click(const char* window, const char* name) {
    QAbstractButton* b = Button(window, name);
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the null button from
    // being used.
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }
  // The default "<无>" marks an absent key, which tells a setting that was not written from one
  // stored as an empty text.
  Text Stored(const char* section, const char* key) { return store_.ReadRaw(Gb(section), Gb(key), Gb("<无>")); }

  test::ScopedScriptedInteractions scripted_;
  test::TempProgramDir dir_;
  ConfigStore store_;
  QWidget owner_;
};

// One expected control. For edit boxes the caption is the text they contain, so the designed start
// values are checked in the same table.
struct ControlCase {
  const char* name;
  ControlKind kind;
  const char* caption;  // nullptr: none to check
  bool checked;         // for check boxes and radios
};

void ExpectControls(const char* window, std::initializer_list<ControlCase> cases) {
  const Text w = Gb(window);
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ui().Kind(w, Gb(c.name)), c.kind);
    if (c.caption != nullptr) {
      EXPECT_EQ(GbToUtf8(Ui().GetText(w, Gb(c.name))), c.caption);
    }
    // The checked field is ignored for the other kinds, so its false in the rows for buttons and
    // edit boxes carries no meaning.
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) {
      EXPECT_EQ(Ui().GetChecked(w, Gb(c.name)), c.checked);
    }
  }
}

TEST_F(TextToolWindowsTest, EachToolOpensOverTheMiddleOfItsOwner) {
  owner_.setGeometry(100, 60, 544, 456);  // inside the screen, where nothing moves the tools back
  for (QWidget* tool : {OpenPinyin(), OpenRandom()}) {
    SCOPED_TRACE(tool->windowTitle().toStdString());
    // Frame centres are compared, title bars included, and the sum of the horizontal and vertical
    // distance may be at most 4.
    EXPECT_LE((tool->frameGeometry().center() - owner_.frameGeometry().center()).manhattanLength(),
              4);  // rounding of both centres
  }
}

// ------------------------------------------------------------ pinyin converter

constexpr const char* kPinyin = ui::names::kPinyinWindow;

TEST_F(TextToolWindowsTest, PinyinWindowIsAnOwnedToolWindowWithItsControls) {
  QWidget* window = OpenPinyin();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), &owner_);
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(GbToUtf8(Ui().GetText(Gb(kPinyin), Text())), "汉字拼音转换器");
  ExpectControls(kPinyin, {
                              {"单选框首字母大写", ControlKind::RadioButton, "首字母大写", false},
                              {"单选框拼音首大写", ControlKind::RadioButton, "拼音首大写", true},
                              {"单选框全部大写", ControlKind::RadioButton, "全部大写", false},
                              {"单选框全部小写", ControlKind::RadioButton, "全部小写", false},
                              {"选择框首拼模式", ControlKind::CheckBox, "首拼模式", false},
                              {"选择框清除非字母", ControlKind::CheckBox, "清除非字母", true},
                              {"选择框保留空格", ControlKind::CheckBox, "保留空格", false},
                              {"选择框保留换行", ControlKind::CheckBox, "保留换行", true},
                              {"编辑框汉字", ControlKind::EditBox, "", false},
                              {"按钮粘贴汉字", ControlKind::Button, "粘贴\n汉字", false},
                              {"按钮转换拼音", ControlKind::Button, "转换拼音", false},
                              {"编辑框结果", ControlKind::EditBox, "", false},
                              {"按钮复制结果", ControlKind::Button, "复制结果", false},
                          });
  // A second opening brings the same window forward, also after it was
  // hidden together with its owner.
  EXPECT_EQ(OpenPinyin(), window);
  owner_.show();
  owner_.hide();
  EXPECT_EQ(OpenPinyin(), window);
  EXPECT_TRUE(window->isVisible());
}

// Guards the catalogue in one direction: a listed name without a control fails here, while a
// control missing from the catalogue goes unnoticed.
TEST_F(TextToolWindowsTest, EveryCatalogueNameIsAControlOfItsForm) {
  ASSERT_NE(OpenPinyin(), nullptr);
  for (const gui::pinyin::Control c : gui::pinyin::kAll)
    EXPECT_NE(Ui().Kind(Gb(kPinyin), c.Gb()), ui::ControlKind::None) << c.utf8;
  ASSERT_NE(OpenRandom(), nullptr);
  for (const gui::random_text::Control c : gui::random_text::kAll)
    EXPECT_NE(Ui().Kind(Gb(ui::names::kRandomTextWindow), c.Gb()), ui::ControlKind::None) << c.utf8;
}

TEST_F(TextToolWindowsTest, KeepBoxesAreEnabledOnlyWhileStripping) {
  OpenPinyin();
  const Text w = Gb(kPinyin);
  // Reads both boxes anew at each call, spaces first and line breaks second.
  auto keepEnabled = [&] {
    return std::pair{Ui().GetEnabled(w, Gb("选择框保留空格")), Ui().GetEnabled(w, Gb("选择框保留换行"))};
  };
  EXPECT_EQ(keepEnabled(), std::pair(true, true));
  // The box starts ticked, so this click turns stripping off, and with nothing being stripped
  // there is nothing to keep.
  Click(kPinyin, "选择框清除非字母");
  EXPECT_EQ(keepEnabled(), std::pair(false, false));
  Click(kPinyin, "选择框清除非字母");
  EXPECT_EQ(keepEnabled(), std::pair(true, true));
}

TEST_F(TextToolWindowsTest, PastesConvertsAndCopies) {
  OpenPinyin();
  const Text w = Gb(kPinyin);
  // The sample mixes characters, a space, digits, a line break and a full-width mark, so each
  // stripping rule has something to act on.
  scripted_->SetClipboardText(Gb("中国 2024\r\n北京！"));
  Click(kPinyin, "按钮粘贴汉字");
  EXPECT_EQ(GbToUtf8(Ui().GetText(w, Gb("编辑框汉字"))), "中国 2024\r\n北京！");

  // The initial settings: syllables capitalised and run together, line by line.
  Click(kPinyin, "按钮转换拼音");
  // Space, digits and "！" are stripped; the line break stays because its keep box is ticked at the
  // start.
  EXPECT_EQ(GbToUtf8(Ui().GetText(w, Gb("编辑框结果"))), "ZhongGuo\r\nBeiJing");

  Ui().SetChecked(w, Gb("单选框全部小写"), true);
  Click(kPinyin, "选择框清除非字母");
  Click(kPinyin, "按钮转换拼音");
  // Every syllable is followed by a space. After "guo" comes that space and then the one from the
  // input, hence two before 2024, and "jing" is separated from "！" in the same way.
  EXPECT_EQ(GbToUtf8(Ui().GetText(w, Gb("编辑框结果"))), "zhong guo  2024\r\nbei jing ！");

  // Emptied first, so the text found afterwards must have been put there by the copy button and
  // not left from the paste.
  scripted_->SetClipboardText("");
  Click(kPinyin, "按钮复制结果");
  EXPECT_EQ(GbToUtf8(scripted_->ClipboardText()), "zhong guo  2024\r\nbei jing ！");
}

TEST_F(TextToolWindowsTest, PinyinStatesSurviveReopeningExceptKeepLineBreaks) {
  OpenPinyin();
  const Text w = Gb(kPinyin);
  Ui().SetChecked(w, Gb("单选框全部大写"), true);
  Ui().SetChecked(w, Gb("选择框首拼模式"), true);
  Ui().SetChecked(w, Gb("选择框保留空格"), true);
  // Unticked on purpose: the box is ticked by design, so only a changed state can show that it is
  // not carried over.
  Ui().SetChecked(w, Gb("选择框保留换行"), false);
  Click(kPinyin, "选择框清除非字母");  // off: the keep boxes go grey
  CloseAndDelete(kPinyin);

  const char* section = "汉字拼音转换器";
  EXPECT_EQ(GbToUtf8(Stored(section, "单选框全部大写")), "真");
  // Ticking one radio button releases the designed choice, and the released one is stored as well,
  // as 假.
  EXPECT_EQ(GbToUtf8(Stored(section, "单选框拼音首大写")), "假");
  EXPECT_EQ(GbToUtf8(Stored(section, "选择框清除非字母")), "假");
  EXPECT_EQ(GbToUtf8(Stored(section, "选择框保留换行")), "<无>");

  OpenPinyin();
  ExpectControls(kPinyin, {
                              {"单选框首字母大写", ControlKind::RadioButton, nullptr, false},
                              {"单选框拼音首大写", ControlKind::RadioButton, nullptr, false},
                              {"单选框全部大写", ControlKind::RadioButton, nullptr, true},
                              {"单选框全部小写", ControlKind::RadioButton, nullptr, false},
                              {"选择框首拼模式", ControlKind::CheckBox, nullptr, true},
                              {"选择框清除非字母", ControlKind::CheckBox, nullptr, false},
                              {"选择框保留空格", ControlKind::CheckBox, nullptr, true},
                              {"选择框保留换行", ControlKind::CheckBox, nullptr, true},  // ticked at every opening
                          });
  // The enabling rule ran at opening.
  EXPECT_FALSE(Ui().GetEnabled(w, Gb("选择框保留空格")));
  // A tick and the enabled state are independent: both keep boxes are ticked here, yet grey,
  // because stripping was stored as off.
  EXPECT_FALSE(Ui().GetEnabled(w, Gb("选择框保留换行")));
}

// -------------------------------------------------------- random text generator

constexpr const char* kRandom = ui::names::kRandomTextWindow;

// Result, SetBox and Tick act on the generator window by name, so it has to be open when they are
// called.
Text Result() { return Ui().GetText(Gb(kRandom), Gb("编辑框结果")); }
void SetBox(const char* name, const char* text) { Ui().SetText(Gb(kRandom), Gb(name), Gb(text)); }
void Tick(const char* name, bool on) { Ui().SetChecked(Gb(kRandom), Gb(name), on); }

// Characters of a GBK text.
TextList Chars(const Text& text) {
  TextList out;
  for (std::size_t pos = 0; pos < text.size();) {
    // CharLength gives the bytes of the character at pos, so a two-byte character is not cut in
    // half and single-byte ones may be mixed in. An empty text gives an empty list.
    const std::size_t len = CharLength(text, pos);
    out.push_back(text.substr(pos, len));
    pos += len;
  }
  return out;
}

TEST_F(TextToolWindowsTest, RandomWindowIsAnOwnedToolWindowWithItsControls) {
  QWidget* window = OpenRandom();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), &owner_);
  EXPECT_EQ(window->windowModality(), Qt::NonModal);
  EXPECT_EQ(GbToUtf8(Ui().GetText(Gb(kRandom), Text())), "随机文本生成器");
  ExpectControls(kRandom, {
                              {"选择框有数字", ControlKind::CheckBox, "有数字", false},
                              {"选择框有小字母", ControlKind::CheckBox, "有小字母", true},
                              {"选择框有大字母", ControlKind::CheckBox, "有大字母", true},
                              {"选择框转为全角", ControlKind::CheckBox, "转为全角", false},
                              {"单选框最常用", ControlKind::RadioButton, "最常用", true},
                              {"单选框一般常用", ControlKind::RadioButton, "一般常用", false},
                              {"单选框次要常用", ControlKind::RadioButton, "次要常用", false},
                              {"选择框转为繁体", ControlKind::CheckBox, "转为繁体", false},
                              {"编辑框字数1", ControlKind::EditBox, "3", false},
                              {"编辑框字数2", ControlKind::EditBox, "5", false},
                              {"编辑框组数", ControlKind::EditBox, "100", false},
                              {"按钮生成数母", ControlKind::Button, "生成随机数字字母", false},
                              {"按钮复制结果", ControlKind::Button, "复制结果", false},
                              {"按钮生成汉字", ControlKind::Button, "生成随机汉字", false},
                              {"编辑框结果", ControlKind::EditBox, "", false},
                          });
  // The labels read as the operator sees them.
  std::set<std::string> labels;
  // The names of the labels do not matter, only their texts, so they are gathered in a set, which
  // ignores order and repetition.
  for (const Text& name : Ui().ControlNames(Gb(kRandom)))
    if (Ui().Kind(Gb(kRandom), name) == ControlKind::Label) labels.insert(GbToUtf8(Ui().GetText(Gb(kRandom), name)));
  EXPECT_EQ(labels, (std::set<std::string>{"数母成分：", "汉字类型：", "每组字数：", "到", "个", "生成组数："}));
  EXPECT_EQ(OpenRandom(), window);
}

TEST_F(TextToolWindowsTest, ClearedClassBoxesGiveUpperCaseLinesWithoutTrailingBreak) {
  OpenRandom();
  // Digits are off by design, so clearing the two letter boxes leaves no class chosen. The
  // generator then falls back to upper-case letters.
  Tick("选择框有小字母", false);
  Tick("选择框有大字母", false);
  Click(kRandom, "按钮生成数母");
  const Text result = Result();
  const TextList lines = Split(result, "\r\n");
  // The untouched boxes ask for 100 groups of 3 to 5 characters, which gives both the line count
  // and the length limits below.
  ASSERT_EQ(lines.size(), 100u);
  for (const Text& line : lines) {
    ASSERT_TRUE(line.size() >= 3 && line.size() <= 5) << line;
    for (char c : line) ASSERT_TRUE(c >= 'A' && c <= 'Z') << line;
  }
  // CRLF stands between groups only, so copied text does not end in an empty line.
  EXPECT_NE(result.back(), '\n');
  // While it runs, the button serves as the stop button and the other one is disabled; both must
  // be back to normal afterwards.
  EXPECT_EQ(GbToUtf8(Ui().GetText(Gb(kRandom), Gb("按钮生成数母"))), "生成随机数字字母");
  EXPECT_TRUE(Ui().GetEnabled(Gb(kRandom), Gb("按钮生成汉字")));

  Click(kRandom, "按钮复制结果");
  EXPECT_EQ(scripted_->ClipboardText(), result);
}

TEST_F(TextToolWindowsTest, GroupCountsAndLengthsFromTheBoxes) {
  OpenRandom();
  // The three box texts as typed, the expected number of groups, and the lengths that may occur.
  // Lengths are random, so a set is given rather than one value.
  const struct {
    const char *from, *to, *groups;
    std::size_t lines;
    std::set<std::size_t> lengths;
  } cases[] = {
      {"3", "5", "0", 0, {}},  // no groups: the box ends up empty
      {"x", "", "4", 4, {8}},  // no number counts as 0, and a length of 0 gives 8
      {"2", "2", "abc", 0, {}},
      {"6", "4", "30", 30, {4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    // Old text is put in first, so an empty box after zero groups proves that it was cleared. The
    // last row has its bounds reversed, 6 to 4, and must behave like 4 to 6.
    SetBox("编辑框结果", "旧的结果");
    SetBox("编辑框字数1", c.from);
    SetBox("编辑框字数2", c.to);
    SetBox("编辑框组数", c.groups);
    Click(kRandom, "按钮生成数母");
    const Text result = Result();
    if (c.lines == 0) {
      EXPECT_EQ(result, "");
      continue;
    }
    const TextList lines = Split(result, "\r\n");
    EXPECT_EQ(lines.size(), c.lines);
    // Size counts bytes, which equals characters here because the groups consist of single-byte
    // letters.
    for (const Text& line : lines) EXPECT_TRUE(c.lengths.count(line.size())) << line;
  }
}

TEST_F(TextToolWindowsTest, ChineseGroupsComeFromTheChosenListAndMayBeTraditional) {
  OpenRandom();
  Tick("单选框次要常用", true);
  Tick("选择框转为繁体", true);
  SetBox("编辑框组数", "200");
  // List 2 belongs to the third radio button. It is a plain run of two-byte characters without
  // separators, so the loop below steps by 2.
  const std::string_view list = CharacterList(2);
  std::set<Text> simplified, traditional;
  for (std::size_t at = 0; at < list.size(); at += 2) {
    simplified.insert(Text(list.substr(at, 2)));
    // Converted one character at a time, unlike the generator's output, so this set lacks the
    // forms that depend on a neighbour.
    traditional.insert(ToTraditional(Text(list.substr(at, 2))));
  }
  Click(kRandom, "按钮生成汉字");
  const TextList lines = Split(Result(), "\r\n");
  ASSERT_EQ(lines.size(), 200u);
  // A group is converted as a whole, so the phrase tables may give a
  // character a form it has only next to its neighbour ("庵" can become
  // "菴"): such forms are allowed, but only as the rare case they are.
  int converted = 0, phraseForms = 0, characters = 0;
  for (const Text& line : lines) {
    const TextList chars = Chars(line);
    ASSERT_TRUE(chars.size() >= 3 && chars.size() <= 5);
    for (const Text& ch : chars) {
      ++characters;
      ASSERT_EQ(ch.size(), 2u) << GbToUtf8(line);
      // A character outside the chosen list can only be a converted one; many characters look the
      // same in both forms and are not counted.
      if (!simplified.count(ch)) ++converted;
      if (!simplified.count(ch) && !traditional.count(ch)) ++phraseForms;
    }
  }
  EXPECT_GT(converted, 0);  // about a third of list 2 changes form
  // At most one character in fifty, or 2 %, may be a phrase form. With 200 groups of 3 to 5 there
  // are 600 to 1000 characters, so 12 to 20 are tolerated. Multiplying avoids the rounding of an
  // integer division.
  EXPECT_LE(phraseForms * 50, characters) << phraseForms << " of " << characters;

  Tick("选择框转为繁体", false);
  Tick("选择框转为全角", true);  // full-width applies to digit-and-letter groups only
  // With conversion off, every character must come straight from the list, so full-width has to
  // leave this output untouched.
  Click(kRandom, "按钮生成汉字");
  for (const Text& line : Split(Result(), "\r\n"))
    for (const Text& ch : Chars(line)) ASSERT_TRUE(simplified.count(ch)) << GbToUtf8(ch);

  // The same full-width box now applies: in GBK, full-width letters and digits are two bytes with
  // 0xA3 as the first.
  Click(kRandom, "按钮生成数母");
  for (const Text& line : Split(Result(), "\r\n"))
    for (const Text& ch : Chars(line)) ASSERT_EQ(ch[0], '\xA3') << GbToUtf8(line);
}

TEST_F(TextToolWindowsTest, StopClickDuringGenerationEndsAfterTheCurrentGroup) {
  OpenRandom();
  // Large enough that the run cannot be over before the stop request arrives.
  SetBox("编辑框组数", "100000");
  const Text w = Gb(kRandom);
  // These start with values the run must change, so a timer that did not fire would fail the
  // expectations rather than pass them by accident.
  Text busyCaption, stoppingCaption, resultWhileBusy = "unset";
  bool otherEnabled = true;
  // Click returns only when the generation has ended, so the busy state can be observed only from
  // a timer that fires while the generator processes events.
  QTimer::singleShot(0, [&] {
    busyCaption = Ui().GetText(w, Gb("按钮生成汉字"));
    otherEnabled = Ui().GetEnabled(w, Gb("按钮生成数母"));
    resultWhileBusy = Result();
    Click(kRandom, "按钮生成汉字");  // the second click is the stop request
    stoppingCaption = Ui().GetText(w, Gb("按钮生成汉字"));
  });
  Click(kRandom, "按钮生成汉字");
  EXPECT_EQ(GbToUtf8(busyCaption), "点我停止生成");
  EXPECT_FALSE(otherEnabled);
  EXPECT_EQ(resultWhileBusy, "");
  EXPECT_EQ(GbToUtf8(stoppingCaption), "正在停止中");
  // The click came in before the first group; that group was finished and shown.
  const TextList lines = Split(Result(), "\r\n");
  // One group out of 100000 shows that the request was honoured, and that the result so far is
  // displayed rather than thrown away.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GE(Chars(lines[0]).size(), 3u);
  EXPECT_EQ(GbToUtf8(Ui().GetText(w, Gb("按钮生成汉字"))), "生成随机汉字");
  EXPECT_TRUE(Ui().GetEnabled(w, Gb("按钮生成数母")));
}

TEST_F(TextToolWindowsTest, LongGenerationKeepsProcessingEventsAndShowsTheResultOnce) {
  QWidget* window = OpenRandom();
  SetBox("编辑框组数", "100000");
  auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("编辑框结果"));
  ASSERT_NE(box, nullptr);
  int updates = 0;
  // Connected before the click to count every change of the box. It is empty at the start, so one
  // change in total means that the result is set in one go and not group by group.
  QObject::connect(box, &QPlainTextEdit::textChanged, [&] { ++updates; });
  int ticks = 0;
  bool emptyWhileRunning = true;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    // Once false it stays false, so a text that appeared for a single tick is still caught.
    emptyWhileRunning = emptyWhileRunning && box->toPlainText().isEmpty();
  });
  // An interval of zero fires whenever events are processed, so the ticks measure how often the
  // generator lets the event loop work.
  timer.start(0);
  Click(kRandom, "按钮生成数母");
  timer.stop();
  EXPECT_GT(ticks, 10);
  EXPECT_TRUE(emptyWhileRunning);
  EXPECT_EQ(updates, 1);
  // One block per group; a line break after the last group would add an empty block and give
  // 100001.
  EXPECT_EQ(box->blockCount(), 100000);
}

TEST_F(TextToolWindowsTest, ClosingDuringGenerationStopsItAndStoresTheSettings) {
  OpenRandom();
  SetBox("编辑框组数", "100000");
  // QPointer turns null when the widget is deleted, so the test can ask whether the window still
  // exists without touching a dead object.
  QPointer<QWidget> window = Ui().FindWindow(Gb(kRandom));
  // The close request arrives in the middle of the button's click handler, whose window must
  // therefore survive until the handler has returned.
  QTimer::singleShot(0, [] { Ui().CloseWindow(Gb(kRandom)); });
  Click(kRandom, "按钮生成数母");
  // Deleted only once back in the event loop, after the handler returned.
  ASSERT_FALSE(window.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  // The group count is stored although the run was cut short, so closing takes the same saving
  // path as an idle window.
  EXPECT_EQ(GbToUtf8(Stored("随机文本生成器", "组数")), "100000");
}

TEST_F(TextToolWindowsTest, RandomSettingsSurviveReopening) {
  // The changed values all differ from the designed ones, such as 2 and 9 instead of 3 and 5, so a
  // form that merely fell back to its design cannot pass.
  OpenRandom();
  Tick("选择框有数字", true);
  Tick("选择框有小字母", false);
  Tick("选择框转为全角", true);
  Tick("单选框一般常用", true);
  Tick("选择框转为繁体", true);
  SetBox("编辑框字数1", "2");
  SetBox("编辑框字数2", "9");
  SetBox("编辑框组数", "12");
  CloseAndDelete(kRandom);

  const char* section = "随机文本生成器";
  // Edit boxes are stored under the short key without the control prefix, while radio buttons use
  // their full control name.
  EXPECT_EQ(GbToUtf8(Stored(section, "字数1")), "2");
  EXPECT_EQ(GbToUtf8(Stored(section, "字数2")), "9");
  EXPECT_EQ(GbToUtf8(Stored(section, "组数")), "12");
  EXPECT_EQ(GbToUtf8(Stored(section, "单选框最常用")), "假");

  OpenRandom();
  ExpectControls(kRandom, {
                              {"选择框有数字", ControlKind::CheckBox, nullptr, true},
                              {"选择框有小字母", ControlKind::CheckBox, nullptr, false},
                              {"选择框有大字母", ControlKind::CheckBox, nullptr, true},
                              {"选择框转为全角", ControlKind::CheckBox, nullptr, true},
                              {"单选框最常用", ControlKind::RadioButton, nullptr, false},
                              {"单选框一般常用", ControlKind::RadioButton, nullptr, true},
                              {"单选框次要常用", ControlKind::RadioButton, nullptr, false},
                              {"选择框转为繁体", ControlKind::CheckBox, nullptr, true},
                              {"编辑框字数1", ControlKind::EditBox, "2", false},
                              {"编辑框字数2", ControlKind::EditBox, "9", false},
                              {"编辑框组数", ControlKind::EditBox, "12", false},
                          });
}

TEST_F(TextToolWindowsTest, MissingKeysLeaveTheFormAsDesigned) {
  // WriteText takes only a key and a value, so the section has to be selected first. Both steps
  // come before opening, because the form reads its settings then.
  store_.SetSection(Gb("随机文本生成器"));
  store_.WriteText(Gb("组数"), Gb("7"));
  OpenRandom();
  // The one stored key replaces the designed 100, while the boxes without a key keep their design
  // instead of becoming empty or unticked.
  EXPECT_EQ(GbToUtf8(Ui().GetText(Gb(kRandom), Gb("编辑框组数"))), "7");
  EXPECT_EQ(GbToUtf8(Ui().GetText(Gb(kRandom), Gb("编辑框字数1"))), "3");
  EXPECT_TRUE(Ui().GetChecked(Gb(kRandom), Gb("选择框有小字母")));
}

}  // namespace
}  // namespace pm
