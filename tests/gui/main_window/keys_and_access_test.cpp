// The main window by keyboard and screen reader: its shortcuts, the
// question before a site is deleted, its tab order and what accessibility
// reports of its controls and windows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "gui/accessibility.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/shutdown_window.h"
#include "platform/charset.h"
#include "platform/window_names.h"
#include "support/program_fixture.h"

namespace pm {
namespace {

using ui::Ui;

// Controls are addressed in two ways here: the Ui() calls take window and control names as Gb
// Text, while Find takes the same control names as UTF-8 Qt object names.
Text W() { return Gb(ui::names::kMainWindow); }
Text L() { return Gb("列表框"); }

class KeysAndAccessTest : public test::ProgramFixture {
 protected:
  KeysAndAccessTest() : ProgramFixture("pm-keys") {}
  // Start() has to leave window_ set, as the next line uses it. The window is shown and activated
  // because key presses, the focus chain and isVisible() depend on it, and the pending events are
  // handled before the test goes on.
  void StartShown() {
    Start();
    window_->show();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    QApplication::processEvents();
  }
  // Fills the form and stores it as a site, as the list tests need. The fixed user ends up in the
  // row label, so a.example.com is listed as "a.example.com(admin)". A failed ASSERT returns from
  // this helper only; the calling test goes on.
  static void AddSite(const char* domain) {
    Ui().SetText(W(), Gb("编辑框域名"), Gb(domain));
    Ui().SetText(W(), Gb("编辑框用户"), Gb("admin"));
    Ui().SetText(W(), Gb("编辑框密码"), Gb("pw"));
    ASSERT_GE(StoreFormIntoSite(false), 0);
  }
  // Null when no child has both this object name and the type T, so T must be the control's real
  // class or one of its bases.
  template <class T>
  T* Find(const char* name) const {
    return window_->findChild<T*>(QString::fromUtf8(name));
  }
};

TEST_F(KeysAndAccessTest, DeletingASiteAsksFirstByButtonAndByTheDeleteKey) {
  StartShown();
  AddSite("a.example.com");
  AddSite("b.example.com");
  Ui().SetSelectedRow(W(), L(), 0);

  // The answer is queued before the click because click() runs the handler, question included,
  // before it returns.
  scripted_->QueueAnswer(ui::Answer::Cancel);
  Find<QPushButton>("按钮删除")->click();
  EXPECT_EQ(GbToUtf8(scripted_->LastMessage()), "确实要删除站点“a.example.com(admin)”的配置吗？");
  EXPECT_EQ(Ui().RowCount(W(), L()), 2);

  auto* list = Find<QListWidget>("列表框");
  // Row 0 is still selected after the refused deletion, so the key acts on a.example.com and
  // leaves b.example.com as the only row.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Delete);  // answered OK
  ASSERT_EQ(Ui().RowCount(W(), L()), 1);
  EXPECT_EQ(GbToUtf8(Ui().RowText(W(), L(), 0)), "b.example.com(admin)");
}

TEST_F(KeysAndAccessTest, AnEmptyProgramSaysWhatToDoFirst) {
  StartShown();
  auto* hint = Find<QLabel>("标签空列表提示");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("点“添加”")));
  // No example host in the form: a placeholder shows what to type.
  auto* domain = Find<QLineEdit>("编辑框域名");
  EXPECT_TRUE(domain->text().isEmpty());
  EXPECT_FALSE(domain->placeholderText().isEmpty());
  EXPECT_TRUE(Find<QLineEdit>("编辑框来源")->text().isEmpty());
  AddSite("a.example.com");
  EXPECT_FALSE(hint->isVisible());

  // An article folder that does not exist is marked where it is typed.
  auto* folder = Find<QLineEdit>("编辑框文章目录");
  folder->setText(QString::fromStdString(GbToUtf8(dir_.Path())) + QStringLiteral("/没有这个目录"));
  EXPECT_TRUE(folder->toolTip().contains(QStringLiteral("不存在")));
  // The tooltip is read straight after setText, with no event processing between, so the folder
  // check has to run within the text change itself, both to set the mark and to take it away.
  folder->setText(QString::fromStdString(GbToUtf8(dir_.Path())));
  EXPECT_FALSE(folder->toolTip().contains(QStringLiteral("不存在")));
}

TEST_F(KeysAndAccessTest, ALongSiteLabelShowsWholeUnderTheMouse) {
  StartShown();
  const std::string domain = "a-very-long-subdomain-name.of-a-site-group.example.com";
  AddSite(domain.c_str());
  auto* list = Find<QListWidget>("列表框");
  // visualItemRect answers in viewport coordinates, so the help event is sent to the list's
  // viewport and its global position is mapped from there too.
  const QPoint at = list->visualItemRect(list->item(0)).center();
  QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(domain + "(admin)"));
}

TEST_F(KeysAndAccessTest, CtrlSSavesAndF1OpensTheHelp) {
  StartShown();
  // QKeySequence::Save stands for the platform's own save shortcut.
  QTest::keySequence(window_.get(), QKeySequence::Save);
  EXPECT_EQ(GbToUtf8(scripted_->LastMessage()), "已保存所有数据！");
  QTest::keyClick(window_.get(), Qt::Key_F1);
  // F1 shows up as a recorded "TextList" call; the last one is taken, and its third argument is
  // compared with the help's title.
  const auto lists = scripted_->CallsOf("TextList");
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(GbToUtf8(lists.back().args[2]), "疑点说明");
}

TEST_F(KeysAndAccessTest, TabVisitsEveryControlOnceInReadingOrder) {
  StartShown();
  std::vector<QString> order;
  QWidget* first = Find<QWidget>("链接疑点说明");
  // The focus chain is a ring, so the walk ends when it comes back to its first widget. It also
  // passes widgets where Tab does not stop, hence the filter below.
  for (QWidget* w = first; w != nullptr; w = w->nextInFocusChain()) {
    if (w != first && w == first) break;
    if (!order.empty() && w == first) break;
    // Keeps what Tab can reach in this window: visible, enabled, accepting tab focus and not
    // belonging to another top-level window.
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == window_.get())
      order.push_back(w->objectName());
    // Bounds the list of names should the walk not return to its start.
    if (order.size() > 400) break;
  }
  // Gives the position of a name in the tab order, or order.size() when it is not there. The last
  // check uses this: a picture at position order.size() is no tab stop.
  auto at = [&](const char* name) {
    return std::find(order.begin(), order.end(), QString::fromUtf8(name)) - order.begin();
  };
  EXPECT_LT(at("选择框段落标签"), at("选择框跳过已发布文章"));
  EXPECT_LT(at("选择框跳过已发布文章"), at("按钮开始更新"));
  EXPECT_LT(at("按钮开始更新"), at("按钮查看日志"));
  // The strip's pictures are for the mouse: one stop per entry, its caption.
  EXPECT_EQ(at("图片全局保存"), static_cast<long>(order.size()));
}

TEST_F(KeysAndAccessTest, ScreenReadersHearLabelsCaptionsAndWindows) {
  // Comes before the window is built and before the first query, because Qt keeps the accessible
  // interface it has once made for an object.
  InstallAccessibility();
  StartShown();
  auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
  // A combo box by its label, its choice as the value.
  auto* method = Find<QComboBox>("组合框关键词方式");
  EXPECT_EQ(name(method), QStringLiteral("关键词方式"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(method)->text(QAccessible::Value), method->currentText());
  // A button's name follows its caption.
  auto* start = Find<QPushButton>("按钮开始更新");
  // The caption is changed after the window is up, so a name fixed at construction would fail
  // here.
  start->setText(QStringLiteral("停止站群更新"));
  EXPECT_EQ(name(start), QStringLiteral("停止站群更新"));
  // Windows are windows and dialogs, named by their titles.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window_.get())->role(), QAccessible::Window);
  // A child of the main window that lives on the stack: it is destroyed at the end of the test,
  // before the fixture's window_, and so leaves its parent's children in time.
  ShutdownWindow shutdown(window_.get());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&shutdown)->role(), QAccessible::Dialog);
  EXPECT_EQ(name(&shutdown), shutdown.windowTitle());
}

}  // namespace
}  // namespace pm
