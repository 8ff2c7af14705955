// The text-list dialog: its two modes, buttons, the change question, the
// layout rules and the one-at-a-time rule (offscreen, scripted messages).
#include "gui/text_list_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "support/rect_printing.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/window_names.h"
#include "support/scripted_interactions.h"

namespace pm {
namespace {

using ui::Ui;

// The dialog's name for Ui() calls. Passing an empty control name with it addresses the dialog
// itself, which is how the title is read.
Text D() { return Gb(ui::names::kTextListDialog); }

// Both functions under test are plain calculations on numbers and strings, so no dialog has to be
// opened for them.
TEST(TextListLayoutTest, PromptLinesFollowTheAreaWidth) {
  struct Case {
    std::string prompt;
    int width;
    int lines;
  };
  const Case cases[] = {
      {std::string(120, 'a') + "\r\n" + std::string(120, 'b'), 410, 4},  // 68 a line
      {"", 410, 1},
      {"a\r\n\r\nb", 410, 3},  // an empty part counts one line
      {std::string(68, 'a'), 410, 1},
      {std::string(69, 'a'), 410, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt.size());
    // With 6 per character a width of 410 holds 410 / 6 = 68 whole characters. A part of 120 thus
    // takes two lines, and 69 characters are the first length that wraps.
    EXPECT_EQ(PromptLineCount(c.prompt, c.width, 6), c.lines);
  }
  TextListLayoutInput in;
  in.clientWidth = 420;
  in.clientHeight = 300;
  in.prompt = std::string(120, 'a') + "\r\n" + std::string(120, 'b');
  in.barHeight = 38;
  in.okWidth = in.cancelWidth = 80;
  in.okHeight = in.cancelHeight = 26;
  // The margin is 5, so the width is 420 - 10 = 410. Four prompt lines take 48, which puts the
  // area at 5 + 48 + 5 = 58. The bar starts at 300 - 38 = 262 and centres the buttons at 262 + (38
  // - 26) / 2 = 268. Cancel ends at the right margin, at 420 - 5 - 80 = 335, and OK touches it on
  // the left at 335 - 80 = 255.
  const TextListLayout l = LayOutTextList(in);
  EXPECT_EQ(l.prompt, (ui::Rect{5, 5, 410, 48}));
  EXPECT_EQ(l.area, (ui::Rect{5, 58, 410, 300 - 58 - 38}));
  EXPECT_EQ(l.bar.top, 262);
  EXPECT_EQ(l.cancel, (ui::Rect{335, 268, 80, 26}));
  EXPECT_EQ(l.ok, (ui::Rect{255, 268, 80, 26}));
}

// Buttons and the text area are reached as Qt children of a given dialog, while texts are read
// through Ui() by window name. Message boxes are answered from the script, so close() returns
// without an operator.
class TextListDialogTest : public ::testing::Test {
 protected:
  static QPushButton* Button(TextListDialog& d, const char* name) {
    return d.findChild<QPushButton*>(QString::fromUtf8(name));
  }
  static QPlainTextEdit* Area(TextListDialog& d) { return d.findChild<QPlainTextEdit*>(QStringLiteral("编辑框正文")); }
  test::ScopedScriptedInteractions scripted_;
};

TEST_F(TextListDialogTest, ModesDecideButtonsTitlesAndPrompts) {
  // An empty prompt and a missing one differ: an empty text asks for the mode's standard prompt,
  // nullopt for no prompt at all.
  struct Case {
    bool input;
    std::optional<Text> prompt;
    const char* title;
    const char* shownPrompt;
  };
  const Case cases[] = {
      // The title bar drops the captions' trailing colon.
      {true, Text(), "输入", "请输入数据："},
      {false, Text(), "信息", "以下为信息详情："},
      {true, std::nullopt, "输入", ""},
      {false, Gb("说明"), "信息", "说明"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ui::TextListRequest request;
    request.content = "x";
    request.prompt = c.prompt;
    request.inputMode = c.input;
    TextListDialog dialog(request, nullptr);
    dialog.show();
    EXPECT_EQ(Ui().GetText(D(), Text()), Gb(c.title));
    EXPECT_EQ(Ui().GetText(D(), Gb("编辑框提示")), Gb(c.shownPrompt));
    EXPECT_EQ(Button(dialog, "按钮确定")->isVisible(), c.input);
    for (const char* bar : {"按钮恢复", "按钮清空", "按钮粘贴"}) EXPECT_EQ(Button(dialog, bar)->isVisible(), c.input);
    EXPECT_EQ(Area(dialog)->isReadOnly(), !c.input);
    EXPECT_EQ(Ui().GetText(D(), Gb("按钮取消")), Gb(c.input ? "取消" : "关闭(&G)"));
    // Without input the closing button is the default one, so Enter dismisses the dialog; in input
    // mode it must not be, or Enter would discard the text.
    EXPECT_EQ(Button(dialog, "按钮取消")->isDefault(), !c.input);
  }
}

TEST_F(TextListDialogTest, ButtonsRestoreClearPasteAndConfirm) {
  ui::TextListRequest request;
  request.content = Gb("甲\r\n乙");
  TextListDialog dialog(request, nullptr);
  dialog.show();
  Button(dialog, "按钮清空")->click();
  EXPECT_EQ(Ui().GetText(D(), Gb("编辑框正文")), "");
  Button(dialog, "按钮恢复")->click();
  // The text comes back with CRLF although QPlainTextEdit keeps its lines as separate blocks, so
  // the line ends survive the way in and out.
  EXPECT_EQ(Ui().GetText(D(), Gb("编辑框正文")), Gb("甲\r\n乙"));
  scripted_->SetClipboardText(Gb("丙\r\n丁"));
  Button(dialog, "按钮粘贴")->click();
  EXPECT_EQ(Ui().GetText(D(), Gb("编辑框正文")), Gb("丙\r\n丁"));
  Button(dialog, "按钮确定")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.Result().confirmed);
  EXPECT_EQ(dialog.Result().text, Gb("丙\r\n丁"));
  // Confirming keeps the changed text, so the question about giving up changes must not appear.
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);

  // Restoring an empty start value says so and changes nothing.
  TextListDialog empty(ui::TextListRequest{}, nullptr);
  empty.show();
  // Typed text makes the difference visible: a restore that went through with the empty start
  // value would wipe it.
  Ui().SetText(D(), Gb("编辑框正文"), "typed");
  Button(empty, "按钮恢复")->click();
  EXPECT_EQ(scripted_->LastMessage(), Gb("启动值为空！"));
  EXPECT_EQ(scripted_->CallsOf("MessageBox").back().args[1], Gb("Tovrik："));
  EXPECT_EQ(Ui().GetText(D(), Gb("编辑框正文")), "typed");
}

TEST_F(TextListDialogTest, ClosingAChangedListAsksButCancelDoesNot) {
  ui::TextListRequest request;
  request.content = "a";
  {
    TextListDialog dialog(request, nullptr);
    dialog.show();
    Ui().SetText(D(), Gb("编辑框正文"), "b");
    // The answer is queued first because close() asks and acts on the reply before it returns. No
    // keeps the dialog open, so the second close() has to ask again.
    scripted_->QueueAnswer(ui::Answer::No);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(scripted_->LastMessage(), Gb("内容已被改动，是否要放弃？"));
    EXPECT_EQ(scripted_->CallsOf("MessageBox").back().buttons, ui::Buttons::YesNo);
    scripted_->QueueAnswer(ui::Answer::Yes);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Result().confirmed);
    EXPECT_EQ(scripted_->CountOf("MessageBox"), 2);
  }
  // The two questions above are dropped from the record, so the zero at the end covers only the
  // two passes that follow.
  scripted_->ClearCalls();
  // Two ways out that skip the question despite a changed text: the cancel button in input mode,
  // and a plain close when the list is only shown.
  for (bool input : {true, false}) {
    request.inputMode = input;
    TextListDialog dialog(request, nullptr);
    dialog.show();
    Ui().SetText(D(), Gb("编辑框正文"), "b");  // read-only for the operator, not for the test
    if (input) {
      Button(dialog, "按钮取消")->click();
    } else {
      dialog.close();
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Result().confirmed);
  }
  EXPECT_EQ(scripted_->CountOf("MessageBox"), 0);
}

TEST_F(TextListDialogTest, OnlyOneOpensAndTheAreaTakesTheRequestedSize) {
  ui::TextListRequest request;
  request.content = "first";
  request.prompt = Text();
  request.areaWidth = 600;
  request.areaHeight = 200;
  // Starts as confirmed, so the false expected at the end can only come from the refused second
  // call.
  ui::TextListResult second{true, "unset"};
  QRect area;
  // ShowTextListDialog blocks, so everything that needs the open dialog runs from a zero timer
  // inside its modal loop.
  QTimer::singleShot(0, [&] {
    second = ShowTextListDialog(ui::TextListRequest{});
    auto* dialog = qobject_cast<TextListDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The geometry is copied before the OK click, because the dialog is not available once the
    // outer call has returned.
    area = dialog->findChild<QPlainTextEdit*>(QStringLiteral("编辑框正文"))->geometry();
    dialog->findChild<QPushButton*>(QStringLiteral("按钮确定"))->click();
  });
  const ui::TextListResult first = ShowTextListDialog(request);
  EXPECT_TRUE(first.confirmed);
  EXPECT_EQ(first.text, "first");
  EXPECT_FALSE(second.confirmed);
  EXPECT_EQ(area.width(), 600);
  // 200 + 15 + 26 - 38 = 203, so the area comes out slightly higher than requested while the width
  // is met exactly.
  EXPECT_EQ(area.height(), 200 + 3 * 5 + 26 - 38);  // the bar sits below the area
  // The mark for an open dialog must be cleared on return, or every later call would be refused
  // like the second one.
  EXPECT_FALSE(TextListDialog::OneIsOpen());
}

}  // namespace
}  // namespace pm
