/*
 * Exercises saving a window's controls to a config section and restoring them, against real Qt
 * widgets and a store in a temporary directory. A test builds a form, puts it into a known edited
 * state, runs the save or restore, then checks the raw stored values, the side files or the live
 * controls. Controls are matched by object name, which is also the base of their keys. The store
 * has one current section at a time, and several tests turn on which section is current when a
 * control is handled.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "config/config_store.h"
#include "config/config_test_support.h"
#include "gui/window_controls.h"
#include "platform/qt/toolkit.h"
#include "support/test_event_pump.h"

namespace pm {
namespace {

using ui::Ui;

// A small real form with one control of every stored kind, plus controls
// that must be left alone.
class Form {
 public:
  Form() : window(std::make_unique<QWidget>()) {
    window->setObjectName(QStringLiteral("测试窗口"));
    auto* layout = new QVBoxLayout(window.get());
    // The layout is installed on the window, so addWidget also makes each control its child. The
    // window therefore owns them, and the raw pointers below are valid only while it lives.
    auto add = [&](QWidget* w, const char* name) {
      w->setObjectName(QString::fromUtf8(name));
      layout->addWidget(w);
      return w;
    };
    domain = static_cast<QLineEdit*>(add(new QLineEdit, "编辑框域名"));
    siteList = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit, "编辑框站点列表"));
    // This tag is what sends the text to a side file of its own instead of a value in the config
    // file.
    siteList->setProperty("tag", QStringLiteral("字节集方式"));
    password = static_cast<QLineEdit*>(add(new QLineEdit, "编辑框密码"));
    password->setProperty("tag", QStringLiteral("禁止保存"));
    skipped = static_cast<QLineEdit*>(add(new QLineEdit, "编辑框跳过"));
    shutdown = static_cast<QCheckBox*>(add(new QCheckBox, "选择框完成关机"));
    radioA = static_cast<QRadioButton*>(add(new QRadioButton, "单选框甲"));
    radioB = static_cast<QRadioButton*>(add(new QRadioButton, "单选框乙"));
    radioA->setChecked(true);
    encoding = static_cast<QComboBox*>(add(new QComboBox, "组合框编码"));
    encoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("GBK")});
    // Being editable lets the shown text differ from the selected item, which is why index and
    // text are stored separately.
    encoding->setEditable(true);
    files = static_cast<QListWidget*>(add(new QListWidget, "列表框文件"));
    // Needed so that rows 0 and 2 can be selected together.
    files->setSelectionMode(QAbstractItemView::MultiSelection);
    files->addItems({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    sites = static_cast<QListWidget*>(add(new QListWidget, "选择列表框站点"));
    keywords = static_cast<QPushButton*>(add(new QPushButton, "按钮输入关键词组"));
    label = static_cast<QLabel*>(add(new QLabel, "标签说明"));
    // AddRow reaches the list by window and control name, not by pointer, so registration comes
    // before the rows.
    Ui().RegisterWindow(window.get());
    for (const char* row : {"甲站(admin)", "乙站(admin)", "丙站(编辑)"})
      Ui().AddRow(Name(), Gb("选择列表框站点"), Gb(row));
  }
  // Must stay equal to the object name set in the constructor.
  static Text Name() { return Gb("测试窗口"); }

  std::unique_ptr<QWidget> window;
  QLineEdit *domain, *password, *skipped;
  QPlainTextEdit* siteList;
  QCheckBox* shutdown;
  QRadioButton *radioA, *radioB;
  QComboBox* encoding;
  QListWidget *files, *sites;
  QPushButton* keywords;
  QLabel* label;
};

class WindowControlsTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on an unopened store.
  void SetUp() override { ASSERT_TRUE(store_.Open(dir_.GbFile("Tovrik·Pressmill.ini"))); }
  // The form as the operator left it.
  void Edit(Form& f) {
    f.domain->setText(QStringLiteral("www.例子.com"));
    f.siteList->setPlainText(QStringLiteral("站一|admin\n站二|admin"));
    f.password->setText(QStringLiteral("secret"));
    f.skipped->setText(QStringLiteral("skip me"));
    f.shutdown->setChecked(true);
    // Radio buttons under one parent exclude each other, so this also unchecks radioA.
    f.radioB->setChecked(true);
    f.encoding->setCurrentIndex(1);
    // Comes after setCurrentIndex, which would overwrite the typed text with "GBK". The result is
    // index 1 with text that matches no item.
    f.encoding->setEditText(QStringLiteral("手写"));
    f.files->item(0)->setSelected(true);
    f.files->item(2)->setSelected(true);
    Ui().SetRowChecked(Form::Name(), Gb("选择列表框站点"), 0, true);
    Ui().SetRowChecked(Form::Name(), Gb("选择列表框站点"), 2, true);
    // Selected row 1 is deliberately not one of the ticked rows 0 and 2, so mixing up the two
    // states would show.
    Ui().SetSelectedRow(Form::Name(), Gb("选择列表框站点"), 1);
    f.keywords->setProperty("tag", QStringLiteral("装修\r\n家居"));
    f.label->setText(QStringLiteral("不存"));
  }
  // The fallback marks an absent key, which an empty result could not tell from a stored empty
  // value.
  Text Raw(const char* key) { return store_.ReadRaw(Gb("批处理工具"), Gb(key), Gb("<无>")); }
  std::string Side(const char* key) {
    return test::ReadOsFile(dir_.OsFile((std::string("inibin/批处理工具-") + key + ".ibn").c_str()));
  }

  test::TempProgramDir dir_;
  ConfigStore store_;
};

TEST_F(WindowControlsTest, SaveStoresEveryKindUnderItsName) {
  Form form;
  Edit(form);
  SaveWindowControls(store_, Form::Name(), Gb("批处理工具"), {Gb("编辑框跳过")}, true, true);
  EXPECT_EQ(store_.FileWrites(), 1u);  // one file update for the window

  EXPECT_EQ(test::Show(Raw("编辑框域名")), "www.例子.com");
  EXPECT_EQ(test::Show(Raw("选择框完成关机")), "真");
  EXPECT_EQ(test::Show(Raw("单选框甲")), "假");
  EXPECT_EQ(test::Show(Raw("单选框乙")), "真");
  EXPECT_EQ(test::Show(Raw("组合框编码")), "1");
  // A combo box spreads over three places: index under its plain name, typed text under this
  // suffix, items in a side file.
  EXPECT_EQ(test::Show(Raw("组合框编码.内容")), "手写");
  EXPECT_EQ(test::Show(Raw("列表框文件.选中")), "0,2");
  EXPECT_EQ(test::Show(Raw("选择列表框站点.选中")), "1");
  EXPECT_EQ(test::Show(Raw("选择列表框站点.打勾")), "0,2");
  // The tag's line break is stored as a marker, keeping the value on one line; restoring turns it
  // back into CR LF.
  EXPECT_EQ(test::Show(Raw("按钮输入关键词组.标记")), "装修┊*┊家居");
  // A byte-block edit box goes to its side file, not into the file.
  EXPECT_EQ(test::Show(Raw("编辑框站点列表")), "<无>");
  // The widget's "\n" is written as "\r\n".
  EXPECT_EQ(test::Show(Side("编辑框站点列表")), "站一|admin\r\n站二|admin");
  EXPECT_FALSE(Side("列表框文件").empty());
  EXPECT_FALSE(Side("组合框编码.列表").empty());
  // Left alone: tag "禁止保存", the skip list, kinds not in the table.
  EXPECT_EQ(test::Show(Raw("编辑框密码")), "<无>");
  EXPECT_EQ(test::Show(Raw("编辑框跳过")), "<无>");
  EXPECT_EQ(test::Show(Raw("标签说明")), "<无>");
}

TEST_F(WindowControlsTest, RestoreBringsBackWhatWasSaved) {
  {
    // This form is destroyed at the end of the block, so the second can get the edited state only
    // from the store.
    Form form;
    Edit(form);
    SaveWindowControls(store_, Form::Name(), Gb("批处理工具"), {}, true, true);
  }
  Form form;  // design state again
  // The constructor fills in the same items, so without clearing them the count checks below would
  // pass even if no items were restored.
  form.files->clear();
  form.sites->clear();
  form.encoding->clear();
  RestoreWindowControls(store_, Form::Name(), Gb("批处理工具"), {}, true, true);

  EXPECT_EQ(form.domain->text(), QStringLiteral("www.例子.com"));
  EXPECT_EQ(form.siteList->toPlainText(), QStringLiteral("站一|admin\n站二|admin"));
  EXPECT_EQ(form.password->text(), QString());  // never stored
  EXPECT_TRUE(form.shutdown->isChecked());
  EXPECT_FALSE(form.radioA->isChecked());
  EXPECT_TRUE(form.radioB->isChecked());
  ASSERT_EQ(form.encoding->count(), 2);
  EXPECT_EQ(form.encoding->itemText(1), QStringLiteral("GBK"));
  EXPECT_EQ(form.encoding->currentIndex(), 1);
  // Holds only if the text is restored after the index, since selecting item 1 would show "GBK".
  EXPECT_EQ(form.encoding->currentText(), QStringLiteral("手写"));
  ASSERT_EQ(form.files->count(), 3);
  EXPECT_EQ(Ui().SelectedRows(Form::Name(), Gb("列表框文件")), (std::vector<int>{0, 2}));
  ASSERT_EQ(Ui().RowCount(Form::Name(), Gb("选择列表框站点")), 3);
  EXPECT_EQ(test::Show(Ui().RowText(Form::Name(), Gb("选择列表框站点"), 2)), "丙站(编辑)");
  EXPECT_TRUE(Ui().RowChecked(Form::Name(), Gb("选择列表框站点"), 0));
  EXPECT_FALSE(Ui().RowChecked(Form::Name(), Gb("选择列表框站点"), 1));
  EXPECT_TRUE(Ui().RowChecked(Form::Name(), Gb("选择列表框站点"), 2));
  EXPECT_EQ(Ui().SelectedRow(Form::Name(), Gb("选择列表框站点")), 1);
  EXPECT_EQ(test::Show(Ui().GetTag(Form::Name(), Gb("按钮输入关键词组"))), "装修\r\n家居");
}

TEST_F(WindowControlsTest, WithoutListItemsAndContentsOnlyTheIndexIsKept) {
  {
    Form form;
    Edit(form);
    SaveWindowControls(store_, Form::Name(), Gb("批处理工具"), {}, false, false);
  }
  EXPECT_EQ(test::Show(Raw("组合框编码")), "1");
  EXPECT_EQ(test::Show(Raw("组合框编码.内容")), "<无>");
  EXPECT_TRUE(Side("组合框编码.列表").empty());
  Form form;
  RestoreWindowControls(store_, Form::Name(), Gb("批处理工具"), {}, false, false);
  // The two items come from the constructor, and the stored index 1 is applied to them.
  EXPECT_EQ(form.encoding->count(), 2);
  EXPECT_EQ(form.encoding->currentIndex(), 1);
}

TEST_F(WindowControlsTest, AbsentOrDamagedKeysLeaveControlsAsTheyAre) {
  Form form;
  Edit(form);
  // Nothing is stored in this section. Starting from the edited state means a reset to defaults
  // would be noticed.
  RestoreWindowControls(store_, Form::Name(), Gb("空节"), {}, true, true);
  EXPECT_EQ(form.domain->text(), QStringLiteral("www.例子.com"));
  EXPECT_TRUE(form.radioB->isChecked());
  EXPECT_EQ(form.encoding->currentText(), QStringLiteral("手写"));
  EXPECT_EQ(Ui().SelectedRows(Form::Name(), Gb("列表框文件")), (std::vector<int>{0, 2}));
  EXPECT_TRUE(Ui().RowChecked(Form::Name(), Gb("选择列表框站点"), 2));

  // Junk in the index lists and a broken item-list block.
  store_.SetSection(Gb("坏节"));
  // Only 1 is usable: x is no number, the next field is empty, 99 is past the three rows and -1 is
  // negative. The selection becomes {1}, replacing the earlier {0, 2}.
  store_.WriteText(Gb("列表框文件.选中"), "1,x,,99,-1");
  // The empty fields around 2 are ignored and must not count as row 0, whose earlier tick is
  // cleared.
  store_.WriteText(Gb("选择列表框站点.打勾"), ",2,");
  // Far beyond the range of int; the expected outcome is no selected row (-1), not the row 1
  // selected before.
  store_.WriteNumber(Gb("选择列表框站点.选中"), 1e300);
  store_.WriteBytes(Gb("列表框文件"), "\x05\x00\x00\x00short");
  RestoreWindowControls(store_, Form::Name(), Gb("坏节"), {}, true, true);
  // The broken block must not empty the list: its three rows stay.
  EXPECT_EQ(form.files->count(), 3);
  EXPECT_EQ(Ui().SelectedRows(Form::Name(), Gb("列表框文件")), (std::vector<int>{1}));
  EXPECT_FALSE(Ui().RowChecked(Form::Name(), Gb("选择列表框站点"), 0));
  EXPECT_TRUE(Ui().RowChecked(Form::Name(), Gb("选择列表框站点"), 2));
  EXPECT_EQ(Ui().SelectedRow(Form::Name(), Gb("选择列表框站点")), -1);
}

// Events are processed after every control; a handler that writes into
// another section meanwhile must not pull the rest of the window there.
TEST_F(WindowControlsTest, HandlerBetweenControlsKeepsTheWindowsSection) {
  Form form;
  Edit(form);
  // Declared before the pump, whose handler holds a reference to it.
  int events = 0;
  test::TestEventPump pump([&] {
    // Acting only on the third event places the section switch mid-window, with controls handled
    // before and after it.
    if (++events != 3) return;
    store_.SetSection(Gb("站点序号_1"));
    store_.WriteBool(Gb("启用"), true);
  });
  SaveWindowControls(store_, Form::Name(), Gb("批处理工具"), {}, true, true);
  EXPECT_EQ(test::Show(Raw("按钮输入关键词组.标记")), "装修┊*┊家居");  // the window's last control
  EXPECT_EQ(test::Show(store_.ReadRaw(Gb("站点序号_1"), Gb("启用"), "")), "真");
  // Had the save followed the handler's section, the key would have landed here.
  EXPECT_EQ(test::Show(store_.ReadRaw(Gb("站点序号_1"), Gb("按钮输入关键词组.标记"), Gb("<无>"))), "<无>");

  Form restored;
  // Restarts the count so that the handler interferes during the restore as well.
  events = 0;
  RestoreWindowControls(store_, Form::Name(), Gb("批处理工具"), {}, true, true);
  EXPECT_EQ(test::Show(Ui().GetTag(Form::Name(), Gb("按钮输入关键词组"))), "装修\r\n家居");
}

TEST_F(WindowControlsTest, CheckStateOfOneControl) {
  Form form;
  // The single-control calls take no section argument and work in the store's current one, so it
  // is set first.
  store_.SetSection(Gb("汉字拼音转换器"));
  form.shutdown->setChecked(true);
  SaveCheckState(store_, Form::Name(), Gb("选择框完成关机"));
  EXPECT_EQ(test::Show(store_.ReadRaw(Gb("汉字拼音转换器"), Gb("选择框完成关机"), "")), "真");
  // Flipped after saving, so the checked state below can only come from the store.
  form.shutdown->setChecked(false);
  RestoreCheckState(store_, Form::Name(), Gb("选择框完成关机"));
  EXPECT_TRUE(form.shutdown->isChecked());
  // An absent key keeps the control's state.
  RestoreCheckState(store_, Form::Name(), Gb("单选框甲"));
  EXPECT_TRUE(form.radioA->isChecked());
}

}  // namespace
}  // namespace pm
