// The batch tool window: its form, its stored states and the wiring of its buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPlainTextEdit>

#include "gui/batch/batch_controls.h"
#include "gui/batch/batch_tool_window.h"
#include "batch/batch_test_support.h"
#include "config/config_store.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

using ui::Ui;

// Windows are looked up by their registered names, so TearDown deletes them while the store, the
// site list and the owner still exist. The two text tools go before the batch window, which is
// their parent. Deleting a null result is harmless, so tests that never open the tools need no
// special case.
class BatchToolWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.Open(dir_.GbFile("Tovrik·Pressmill.ini"))); }
  void TearDown() override {
    for (const char* name : {ui::names::kPinyinWindow, ui::names::kRandomTextWindow, ui::names::kBatchWindow})
      delete Ui().FindWindow(Gb(name));
  }
  BatchToolWindow* Open() { return OpenBatchTools(&owner_, sites_, dir_.Path(), store_); }
  static Text W() { return Gb(ui::names::kBatchWindow); }
  static std::string Caption(const char* control) { return GbToUtf8(Ui().GetText(W(), Gb(control))); }
  // Finds the button by its UTF-8 object name, whereas the Ui() calls take GB18030 names. Open()
  // must have run before, because the window pointer is used unchecked. A failed ASSERT_NE leaves
  // only this helper, not the calling test.
  static void Click(const char* name) {
    auto* b = Ui().FindWindow(W())->findChild<QAbstractButton*>(QString::fromUtf8(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }

  test::ScopedScriptedInteractions scripted_;
  test::TempProgramDir dir_;
  ConfigStore store_;
  QWidget owner_;
  test::MemorySites sites_;
};

// An empty control name addresses the window itself, so the first pair checks the title. For edit
// boxes the compared text is their content, and for combo boxes it is the current item, so the
// table covers starting values as well as captions.
TEST_F(BatchToolWindowTest, FormCarriesTheControlsWithTheirCaptionsAndDefaults) {
  Open();
  const std::pair<const char*, const char*> captions[] = {
      {"", "批处理工具"},
      {"标签5", "执行批处理的网站："},
      {"单选框选定", "当前网站"},
      {"单选框勾选", "勾选网站"},
      {"单选框全部", "全部网站"},
      {"分组框1", "批量删除或创建：文章、分类"},
      {"按钮删除文章", "批量删除文章"},
      {"编辑框起始ID", "1"},
      {"编辑框终止ID", "500"},
      {"按钮删除分类", "批量删除分类"},
      {"编辑框起始ID1", "1"},
      {"编辑框终止ID1", "500"},
      {"按钮创建分类", "批量创建分类"},
      {"组合框分类类型", "列表"},
      {"编辑框父类ID", "0"},
      {"组合框分类方式", "所有站点创建相同栏目"},
      {"编辑框分类数1", "5"},
      {"编辑框分类数2", "10"},
      {"编辑框分类列表", ""},
      {"分组框2", "批量导入站点和批量读取栏目列表"},
      {"按钮批量导入", "批量导入站点"},
      {"选择框读取分类列表", "读取分类列表"},
      {"选择框全选分类列表", "全选分类列表"},
      {"编辑框站点列表", ""},
      {"按钮批量读取", "批量读取已有站点的分类列表"},
      {"选择框跳过已读站点", "跳过已读分类的站点"},
      {"按钮汉字拼音转换器", "工具：汉字拼音转换器"},
      {"按钮随机文本生成器", "工具：随机文本生成器"},
  };
  for (const auto& [control, caption] : captions) EXPECT_EQ(Caption(control), caption) << control;
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("单选框选定")));
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("选择框读取分类列表")));
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("选择框全选分类列表")));
  EXPECT_FALSE(Ui().GetChecked(W(), Gb("选择框跳过已读站点")));
  EXPECT_EQ(Ui().ItemCount(W(), Gb("组合框分类类型")), 2);
  EXPECT_EQ(GbToUtf8(Ui().ItemText(W(), Gb("组合框分类方式"), 1)), "每个站点创建不同栏目");
  // Both list fields start hidden, yet they exist as controls and take text: the test of stored
  // states writes to one of them and reads it back.
  EXPECT_FALSE(Ui().GetVisible(W(), Gb("编辑框分类列表")));
  EXPECT_FALSE(Ui().GetVisible(W(), Gb("编辑框站点列表")));
  EXPECT_FALSE(Ui().GetEnabled(W(), Gb("编辑框分类数1")));  // mode 0 at first
  EXPECT_EQ(Ui().FindWindow(W())->parentWidget(), &owner_);
  EXPECT_FALSE(Ui().FindWindow(W())->isModal());
}

// A control renamed in the form and not in the catalogue (or the other way
// round) is found here, not when the operator clicks.
TEST_F(BatchToolWindowTest, EveryCatalogueNameIsAControlOfTheForm) {
  Open();
  for (const gui::batch::Control c : gui::batch::kAll)
    EXPECT_NE(Ui().Kind(W(), c.Gb()), ui::ControlKind::None) << c.utf8;
}

// Follows the states through a full circle: written to the store, read when the window opens,
// edited, saved on closing, and read again on reopening. The store works on a current section, so
// SetSection comes before each group of direct reads or writes.
TEST_F(BatchToolWindowTest, StatesComeFromTheSectionAndGoBackOnClosing) {
  store_.SetSection(BatchToolSection());
  store_.WriteBool(Gb("单选框全部"), true);
  // Both radio buttons are written, because 单选框选定 is the one checked by default and the stored
  // pair has to describe a single choice.
  store_.WriteBool(Gb("单选框选定"), false);
  store_.WriteNumber(Gb("组合框分类方式"), 1);
  store_.WriteText(Gb("编辑框终止ID"), "42");
  Open();
  EXPECT_TRUE(Ui().GetChecked(W(), Gb("单选框全部")));
  EXPECT_EQ(Caption("编辑框终止ID"), "42");
  EXPECT_TRUE(Ui().GetEnabled(W(), Gb("编辑框分类数1")));  // the mode rule after restoring

  Ui().SetText(W(), Gb("编辑框分类列表"), Gb("甲\r\n乙"));
  Ui().SetText(W(), Gb("编辑框父类ID"), "7");
  // Setting index 0 by code must trigger the same rule as a stored index: mode 1, restored above,
  // enabled the count fields, and mode 0 disables them again without reopening the window.
  Ui().SetCurrentIndex(W(), Gb("组合框分类方式"), 0);
  EXPECT_FALSE(Ui().GetEnabled(W(), Gb("编辑框分类数2")));  // follows the mode at once
  ASSERT_TRUE(Ui().CloseWindow(W()));
  // The section is selected again so that the reads below do not depend on which section was
  // current after the window had saved its states.
  store_.SetSection(BatchToolSection());
  EXPECT_EQ(store_.ReadText(Gb("编辑框父类ID"), ""), "7");
  EXPECT_EQ(store_.ReadNumber(Gb("组合框分类方式"), -1), 0);
  EXPECT_EQ(store_.ReadBytes(Gb("编辑框分类列表"), ""), Gb("甲\r\n乙"));  // a side file

  // Opened again: the same window, the stored states.
  Ui().SetText(W(), Gb("编辑框父类ID"), "99");
  // The closed window still exists and was just given "99". Getting "7" back shows that opening
  // reloads the stored states into the same object and does not simply show it again with its old
  // contents.
  BatchToolWindow* again = Open();
  EXPECT_EQ(again, Ui().FindWindow(W()));
  EXPECT_EQ(Caption("编辑框父类ID"), "7");
  EXPECT_EQ(GbToUtf8(Ui().GetText(W(), Gb("编辑框分类列表"))), "甲\r\n乙");
}

TEST_F(BatchToolWindowTest, ButtonsStartTheirOperations) {
  Open();
  // Each answer is queued before its click, since the question is asked and answered while click()
  // runs. Cancel ends the operation at the question, so no site has to be reachable and the
  // messages alone show which operation each button started.
  scripted_->QueueAnswer(ui::Answer::Cancel);
  Click("按钮删除文章");
  scripted_->QueueAnswer(ui::Answer::Cancel);
  Click("按钮删除分类");
  scripted_->QueueAnswer(ui::Answer::Cancel);
  Click("按钮批量读取");
  const TextList asked = scripted_->Messages();
  ASSERT_EQ(asked.size(), 3u);
  // The range comes from the untouched defaults of the form and counts both ends: 1 to 500 is 500
  // - 1 + 1 = 500 IDs.
  EXPECT_TRUE(GbToUtf8(asked[0]).starts_with("确定要删除 ID 从 1 到 500 的文章吗？\r\n\r\n共 500 个 ID")) << GbToUtf8(asked[0]);
  EXPECT_TRUE(GbToUtf8(asked[1]).starts_with("确定要删除 ID 从 1 到 500 的分类吗？\r\n\r\n共 500 个 ID")) << GbToUtf8(asked[1]);
  EXPECT_EQ(GbToUtf8(asked[2]), "确定要读取当前网站的分类列表？");

  AnswerTextList(*scripted_, std::nullopt);
  Click("按钮创建分类");
  AnswerTextList(*scripted_, std::nullopt);
  Click("按钮批量导入");
  // The dialogs are recorded in the order of the clicks, so index 0 belongs to the creation button
  // and index 1 to the import button. The ASSERT on the size guards the indexing below it.
  ASSERT_EQ(TextListsShown(*scripted_, true).size(), 2u);
  EXPECT_EQ(TextListsShown(*scripted_, true)[0].title, "创建分类");
  EXPECT_EQ(TextListsShown(*scripted_, true)[1].title, "批量导入站点");

  // The right button on the creation button picks files.
  QWidget* create = Ui().FindWindow(W())->findChild<QWidget*>(QString::fromUtf8("按钮创建分类"));
  // A context menu event is built by hand with both the local and the mapped global position.
  // sendEvent delivers it at once, without the event loop, so the recorded OpenFiles call can be
  // checked on the next line.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), create->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(create, &menu);
  ASSERT_EQ(scripted_->CountOf("OpenFiles"), 1);
  EXPECT_EQ(GbToUtf8(scripted_->CallsOf("OpenFiles")[0].args[0]),
            "选择多个文件，文件名为父id，文件内容为要创建的分类列表");
}

// Unlike the batch window, whose parent is owner_, the tools must have the batch window as parent,
// so Qt destroys them together with it. Being non-modal, they leave the batch window usable while
// they are open.
TEST_F(BatchToolWindowTest, ToolButtonsOpenTheTextToolsOwnedByThisWindow) {
  Open();
  Click("按钮汉字拼音转换器");
  Click("按钮随机文本生成器");
  for (const char* name : {ui::names::kPinyinWindow, ui::names::kRandomTextWindow}) {
    QWidget* tool = Ui().FindWindow(Gb(name));
    ASSERT_NE(tool, nullptr) << name;
    EXPECT_EQ(tool->parentWidget(), Ui().FindWindow(W()));
    EXPECT_TRUE(tool->isVisible());
    EXPECT_FALSE(tool->isModal());
  }
}

}  // namespace
}  // namespace pm
