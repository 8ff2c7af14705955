// The toolkit facade against real widgets (offscreen).
#include "platform/qt/toolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/rect_printing.h"
#include "platform/qt/qt_interactions.h"
#include "platform/qt/toolkit_qstring.h"
#include "support/scripted_interactions.h"

namespace pm::ui {
namespace {

// Makes the QString for the Qt side of a check; Gb() makes the facade's Text from the same kind of
// literal.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A window that may refuse to close.
class RefusingWindow : public QWidget {
 public:
  // False by default, so the fixture's window closes normally unless a test asks otherwise.
  bool refuse = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (refuse) {
      // Ignoring the event keeps the window open and makes QWidget::close() return false.
      event->ignore();
    } else {
      event->accept();
    }
  }
};

// Fixture with a window holding the kinds of control the facade handles, each found by its object
// name. Tests go through Ui() and look at the widgets directly where the Qt side matters. The
// window stays hidden unless a test shows it.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<RefusingWindow>();
    window_->setObjectName(Q("测试窗口"));
    auto named = [](QObject* object, const char* name) { object->setObjectName(Q(name)); };
    named(new QLineEdit(window_.get()), "编辑框甲");
    named(new QPlainTextEdit(window_.get()), "编辑框多行");
    named(new QPushButton(window_.get()), "按钮开始");
    // The same widget class as 按钮开始, yet KindsAndNames expects Link here and Button there; the
    // object name is the only difference between the two.
    named(new QPushButton(window_.get()), "链接保存");
    named(new QLabel(window_.get()), "标签说明");
    auto* group = new QGroupBox(window_.get());
    named(group, "分组框一");
    named(new QRadioButton(group), "单选框一");
    named(new QRadioButton(group), "单选框二");
    named(new QCheckBox(group), "选择框一");
    auto* combo = new QComboBox(window_.get());
    named(combo, "组合框方式");
    combo->addItems({Q("随机词组"), Q("自动分词"), Q("使用标题")});
    auto* list = new QListWidget(window_.get());
    named(list, "列表框");
    // With this property set, the facade is expected to treat the list as a check list with ticked
    // and greyed rows.
    list->setProperty("checkList", true);
    auto* log = new QTreeWidget(window_.get());
    named(log, "日志列表");
    // Separates this QTreeWidget from 树型框 below, which lacks the property and counts as a Tree
    // instead of a ListView.
    log->setProperty("listView", true);
    log->setColumnCount(3);
    auto* table = new QTreeView(window_.get());
    named(table, "表格视图");
    // setModel() does not take ownership, so the model is parented to the table and goes away with
    // it. It starts with no rows and three columns.
    table->setModel(new QStandardItemModel(0, 3, table));
    named(new QTreeWidget(window_.get()), "树型框");
    named(new QTimer(window_.get()), "定时器1");
    // A window of its own under this one: its controls are not this window's.
    child_ = new QWidget(window_.get(), Qt::Window);
    named(child_, "子窗口");
    named(new QLineEdit(child_), "编辑框子");
    Ui().RegisterWindow(window_.get());
  }

  Text W() const { return Gb("测试窗口"); }

  // Owns the controls and the child window through Qt parenting; resetting it destroys them all.
  std::unique_ptr<RefusingWindow> window_;
  QWidget* child_ = nullptr;
};

TEST_F(ToolkitTest, TextAndCaptionsRoundTripChinese) {
  struct Case {
    const char* control;
    const char* text;
  };
  // An empty control name addresses the window itself, whose text is its title. The character 𠀀
  // lies outside the basic plane, so it needs a surrogate pair in QString and four bytes in
  // GB18030.
  const Case cases[] = {
      {"", "Tovrik·Pressmill 主窗口"}, {"编辑框甲", "中文ＡＢＣ abc 𠀀"},
      {"按钮开始", "开始站群更新"},    {"链接保存", "保存中.."},
      {"标签说明", "域名："},          {"分组框一", "后台选项"},
      {"单选框一", "标题首拼"},        {"选择框一", "推荐"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Ui().SetText(W(), Gb(c.control), Gb(c.text));
    EXPECT_EQ(Ui().GetText(W(), Gb(c.control)), Gb(c.text));
  }
  // Looks at the widget itself, since a matching read through the facade alone would not prove
  // that the title changed.
  EXPECT_EQ(window_->windowTitle(), Q("Tovrik·Pressmill 主窗口"));
}

// QPlainTextEdit separates lines with LF alone, while the facade's callers use CR LF. Both
// directions are checked, including a line break at the very end.
TEST_F(ToolkitTest, MultiLineEditSpeaksCrLf) {
  Ui().SetText(W(), Gb("编辑框多行"), Gb("第一行\r\n第二行\r\n"));
  EXPECT_EQ(window_->findChild<QPlainTextEdit*>(Q("编辑框多行"))->toPlainText(), Q("第一行\n第二行\n"));
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框多行")), Gb("第一行\r\n第二行\r\n"));
}

TEST_F(ToolkitTest, CheckedStateAndRadioExclusivity) {
  const Text one = Gb("单选框一"), two = Gb("单选框二"), box = Gb("选择框一");
  Ui().SetChecked(W(), one, true);
  Ui().SetChecked(W(), two, true);
  EXPECT_FALSE(Ui().GetChecked(W(), one));
  EXPECT_TRUE(Ui().GetChecked(W(), two));
  // Unchecking the checked radio button leaves none checked, as written.
  Ui().SetChecked(W(), two, false);
  // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so a plain call
  // would leave this button checked.
  EXPECT_FALSE(Ui().GetChecked(W(), two));
  EXPECT_FALSE(Ui().GetChecked(W(), one));
  Ui().SetChecked(W(), one, true);  // exclusivity still holds afterwards
  Ui().SetChecked(W(), two, true);
  EXPECT_FALSE(Ui().GetChecked(W(), one));

  Ui().SetChecked(W(), box, true);
  EXPECT_TRUE(Ui().GetChecked(W(), box));
  Ui().SetChecked(W(), box, false);
  EXPECT_FALSE(Ui().GetChecked(W(), box));
}

TEST_F(ToolkitTest, ComboIndexTextAndItems) {
  const Text combo = Gb("组合框方式");
  EXPECT_EQ(Ui().ItemCount(W(), combo), 3);
  EXPECT_EQ(Ui().ItemText(W(), combo, 2), Gb("使用标题"));
  // Three items have indexes 0 to 2, so index 3 reads as empty text.
  EXPECT_EQ(Ui().ItemText(W(), combo, 3), Text());
  Ui().SetCurrentIndex(W(), combo, 1);
  EXPECT_EQ(Ui().GetCurrentIndex(W(), combo), 1);
  EXPECT_EQ(Ui().GetText(W(), combo), Gb("自动分词"));
  // Setting the text of a combo box that is not editable selects the item with that text, here
  // index 2.
  Ui().SetText(W(), combo, Gb("使用标题"));
  EXPECT_EQ(Ui().GetCurrentIndex(W(), combo), 2);
  Ui().SetText(W(), combo, Gb("没有这项"));  // not editable: unchanged
  EXPECT_EQ(Ui().GetCurrentIndex(W(), combo), 2);
  // An index past the end clears the selection, unlike the unknown text above, which left it
  // alone.
  Ui().SetCurrentIndex(W(), combo, 7);
  EXPECT_EQ(Ui().GetCurrentIndex(W(), combo), -1);
  Ui().AddItem(W(), combo, Gb("留空内容"));
  EXPECT_EQ(Ui().ItemText(W(), combo, 3), Gb("留空内容"));
  Ui().ClearItems(W(), combo);
  EXPECT_EQ(Ui().ItemCount(W(), combo), 0);
  EXPECT_EQ(Ui().GetCurrentIndex(W(), combo), -1);
}

TEST_F(ToolkitTest, CheckListRows) {
  const Text list = Gb("列表框");
  // AddRow returns the index of the new row, so rows count up from 0 in the order they are added.
  EXPECT_EQ(Ui().AddRow(W(), list, Gb("甲.com(admin)")), 0);
  EXPECT_EQ(Ui().AddRow(W(), list, Gb("乙.com(admin)")), 1);
  EXPECT_EQ(Ui().AddRow(W(), list, Gb("丙.com(admin)")), 2);
  EXPECT_EQ(Ui().RowCount(W(), list), 3);
  // Adding rows must not select one of them.
  EXPECT_EQ(Ui().SelectedRow(W(), list), -1);
  EXPECT_FALSE(Ui().RowChecked(W(), list, 1));

  Ui().SetRowChecked(W(), list, 1, true);
  EXPECT_TRUE(Ui().RowChecked(W(), list, 1));
  EXPECT_FALSE(Ui().RowChecked(W(), list, 0));

  Ui().SetRowGreyed(W(), list, 2, true);
  EXPECT_TRUE(Ui().RowGreyed(W(), list, 2));
  // Greying clears the item's enabled flag in Qt, so the operator cannot tick or select the row.
  EXPECT_FALSE(window_->findChild<QListWidget*>(Q("列表框"))->item(2)->flags() & Qt::ItemIsEnabled);
  Ui().SetRowGreyed(W(), list, 2, false);
  EXPECT_FALSE(Ui().RowGreyed(W(), list, 2));

  Ui().SetSelectedRow(W(), list, 1);
  EXPECT_EQ(Ui().SelectedRow(W(), list), 1);
  // The general index and text calls also work on a check list, where they refer to the selected
  // row.
  EXPECT_EQ(Ui().GetCurrentIndex(W(), list), 1);
  EXPECT_EQ(Ui().GetText(W(), list), Gb("乙.com(admin)"));
  Ui().SetRowText(W(), list, 1, Gb("丁.com(admin)"));
  EXPECT_EQ(Ui().RowText(W(), list, 1), Gb("丁.com(admin)"));

  // Rows below the deleted one move up by one and take their tick with them: the ticked row 1,
  // renamed to 丁, is now row 0.
  Ui().DeleteRow(W(), list, 0);
  EXPECT_EQ(Ui().RowCount(W(), list), 2);
  EXPECT_EQ(Ui().RowText(W(), list, 0), Gb("丁.com(admin)"));
  EXPECT_TRUE(Ui().RowChecked(W(), list, 0));
  EXPECT_EQ(Ui().RowText(W(), list, 5), Text());
  Ui().DeleteRow(W(), list, 5);  // out of range: nothing
  EXPECT_EQ(Ui().RowCount(W(), list), 2);

  // Index -1 removes the selection, matching what SelectedRow returns when there is none.
  Ui().SetSelectedRow(W(), list, -1);
  EXPECT_EQ(Ui().SelectedRow(W(), list), -1);
  Ui().ClearRows(W(), list);
  EXPECT_EQ(Ui().RowCount(W(), list), 0);
}

TEST_F(ToolkitTest, MultiSelectionRows) {
  const Text list = Gb("列表框");
  // The default single selection would drop row 0 as soon as row 2 is selected.
  window_->findChild<QListWidget*>(Q("列表框"))->setSelectionMode(QAbstractItemView::MultiSelection);
  for (const char* row : {"一", "二", "三"}) Ui().AddRow(W(), list, Gb(row));
  Ui().SetRowSelected(W(), list, 0, true);
  Ui().SetRowSelected(W(), list, 2, true);
  // The result lists row indexes in ascending order, leaving out row 1.
  EXPECT_EQ(Ui().SelectedRows(W(), list), (std::vector<int>{0, 2}));
  Ui().SetRowSelected(W(), list, 0, false);
  EXPECT_EQ(Ui().SelectedRows(W(), list), (std::vector<int>{2}));
}

// One control is a QTreeWidget with its own items, the other a QTreeView on a QStandardItemModel.
// The same calls must give the same results on both.
TEST_F(ToolkitTest, ListViewRowsOnTreeWidgetAndModelView) {
  for (const char* view : {"日志列表", "表格视图"}) {
    SCOPED_TRACE(view);
    const Text v = Gb(view);
    EXPECT_EQ(Ui().Kind(W(), v), ControlKind::ListView);
    Ui().AddListRow(W(), v, {Gb("00:00:01"), Gb("全局"), Gb("开始更新")});
    Ui().AddListRow(W(), v, {Gb("00:00:02"), Gb("甲.com(admin)"), Gb("登录成功")});
    EXPECT_EQ(Ui().ListRowCount(W(), v), 2);
    EXPECT_EQ(Ui().ListRow(W(), v, 1), (TextList{Gb("00:00:02"), Gb("甲.com(admin)"), Gb("登录成功")}));
    // Two rows have indexes 0 and 1, so asking for row 2 gives an empty list instead of a row of
    // empty cells.
    EXPECT_TRUE(Ui().ListRow(W(), v, 2).empty());
    Ui().ScrollToListRow(W(), v, 1);
    Ui().ClearListRows(W(), v);
    EXPECT_EQ(Ui().ListRowCount(W(), v), 0);
  }
}

TEST_F(ToolkitTest, TagTimerGeometryAndOwnFlags) {
  const Text edit = Gb("编辑框甲");
  // A tag is kept as written, line breaks included, and a control that was never given one reads
  // as empty.
  Ui().SetTag(W(), Gb("按钮开始"), Gb("关键词一\r\n关键词二"));
  EXPECT_EQ(Ui().GetTag(W(), Gb("按钮开始")), Gb("关键词一\r\n关键词二"));
  EXPECT_EQ(Ui().GetTag(W(), edit), Text());

  const Text timer = Gb("定时器1");
  // A period of 0 stands for a timer that is not running, which is how a new QTimer starts.
  EXPECT_EQ(Ui().GetTimerPeriod(W(), timer), 0);
  Ui().SetTimerPeriod(W(), timer, 1000);
  EXPECT_EQ(Ui().GetTimerPeriod(W(), timer), 1000);
  // Disabling makes the period read as 0, but enabling brings back 1000, so the period must be
  // remembered while the timer is stopped.
  Ui().SetEnabled(W(), timer, false);
  EXPECT_EQ(Ui().GetTimerPeriod(W(), timer), 0);
  Ui().SetEnabled(W(), timer, true);
  EXPECT_EQ(Ui().GetTimerPeriod(W(), timer), 1000);
  Ui().SetTimerPeriod(W(), timer, 0);
  EXPECT_EQ(Ui().GetTimerPeriod(W(), timer), 0);

  // The window has no layout that could move the edit box, so the rectangle reads back as written.
  Ui().SetGeometry(W(), edit, Rect{8, 239, 46, 22});
  EXPECT_EQ(Ui().GetGeometry(W(), edit), (Rect{8, 239, 46, 22}));

  // The window is not shown: its controls still read as visible, the window not.
  EXPECT_FALSE(Ui().GetVisible(W(), Text()));
  // QWidget::isVisible() is false for a child of a hidden window, so this result has to come from
  // the control's own setting.
  EXPECT_TRUE(Ui().GetVisible(W(), edit));
  Ui().SetVisible(W(), edit, false);
  EXPECT_FALSE(Ui().GetVisible(W(), edit));
  Ui().SetVisible(W(), edit, true);
  EXPECT_TRUE(Ui().GetVisible(W(), edit));

  // A control inside a disabled group keeps its own enabled flag.
  Ui().SetEnabled(W(), Gb("分组框一"), false);
  EXPECT_FALSE(Ui().GetEnabled(W(), Gb("分组框一")));
  // QWidget::isEnabled() would be false here because of the disabled group, so the facade must
  // look at the box's own flag.
  EXPECT_TRUE(Ui().GetEnabled(W(), Gb("选择框一")));
  Ui().SetEnabled(W(), Gb("选择框一"), false);
  Ui().SetEnabled(W(), Gb("分组框一"), true);
  // Enabling the group again must not undo the box's own disabled state.
  EXPECT_FALSE(Ui().GetEnabled(W(), Gb("选择框一")));
}

TEST_F(ToolkitTest, KindsAndNames) {
  struct Case {
    const char* control;
    ControlKind kind;
  };
  const Case cases[] = {
      {"", ControlKind::Window},
      {"编辑框甲", ControlKind::EditBox},
      {"编辑框多行", ControlKind::EditBox},
      {"按钮开始", ControlKind::Button},
      {"链接保存", ControlKind::Link},
      {"标签说明", ControlKind::Label},
      {"分组框一", ControlKind::GroupBox},
      {"单选框一", ControlKind::RadioButton},
      {"选择框一", ControlKind::CheckBox},
      {"组合框方式", ControlKind::ComboBox},
      {"列表框", ControlKind::CheckList},
      {"日志列表", ControlKind::ListView},
      {"树型框", ControlKind::Tree},
      {"定时器1", ControlKind::Timer},
      {"编辑框子", ControlKind::None},  // belongs to the child window
      {"不存在", ControlKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(Ui().Kind(W(), Gb(c.control)), c.kind);
  }

  // Names come in creation order, with the group's children directly after the group. The timer is
  // listed although it is not a widget, while 子窗口 and its edit box are left out.
  const TextList names = Ui().ControlNames(W());
  const TextList expected = {Gb("编辑框甲"), Gb("编辑框多行"), Gb("按钮开始"), Gb("链接保存"), Gb("标签说明"),
                             Gb("分组框一"), Gb("单选框一"),   Gb("单选框二"), Gb("选择框一"), Gb("组合框方式"),
                             Gb("列表框"),   Gb("日志列表"),   Gb("表格视图"), Gb("树型框"),   Gb("定时器1")};
  EXPECT_EQ(names, expected);
}

TEST_F(ToolkitTest, MissingWindowOrControlGivesEmptyValues) {
  // Covers a missing control in an existing window, then a missing window. The writes come first
  // to show that they neither fail nor create anything a later read could find.
  for (const Text& window : {W(), Gb("没有的窗口")}) {
    const Text missing = Gb("编辑框没有");
    Ui().SetText(window, missing, Gb("x"));
    Ui().SetChecked(window, missing, true);
    Ui().AddRow(window, missing, Gb("x"));
    EXPECT_EQ(Ui().GetText(window, missing), Text());
    EXPECT_FALSE(Ui().GetChecked(window, missing));
    EXPECT_FALSE(Ui().GetVisible(window, missing));
    EXPECT_FALSE(Ui().GetEnabled(window, missing));
    // Index queries answer -1 when nothing is found, because 0 would be a valid row; counts answer
    // 0.
    EXPECT_EQ(Ui().GetCurrentIndex(window, missing), -1);
    EXPECT_EQ(Ui().SelectedRow(window, missing), -1);
    EXPECT_EQ(Ui().RowCount(window, missing), 0);
    EXPECT_EQ(Ui().ItemCount(window, missing), 0);
    EXPECT_EQ(Ui().GetTag(window, missing), Text());
    EXPECT_EQ(Ui().GetGeometry(window, missing), Rect{});
    EXPECT_EQ(Ui().Kind(window, missing), ControlKind::None);
  }
  EXPECT_FALSE(Ui().WindowExists(Gb("没有的窗口")));
  EXPECT_TRUE(Ui().ControlNames(Gb("没有的窗口")).empty());
  // Wrong kind: a check-list operation on an edit box reads empty.
  EXPECT_EQ(Ui().RowCount(W(), Gb("编辑框甲")), 0);
}

TEST_F(ToolkitTest, LookupFollowsReplacedControlsAndDestroyedWindows) {
  const Text edit = Gb("编辑框甲");
  Ui().SetText(W(), edit, Gb("旧"));
  // Deleting the widget behind the facade's back must not leave it with a dangling pointer: the
  // name simply stops being found.
  delete window_->findChild<QLineEdit*>(Q("编辑框甲"));
  EXPECT_EQ(Ui().GetText(W(), edit), Text());
  // A control created after the window was registered is found as well, so replacing one needs no
  // second registration.
  auto* again = new QLineEdit(window_.get());
  again->setObjectName(Q("编辑框甲"));
  Ui().SetText(W(), edit, Gb("新"));
  EXPECT_EQ(again->text(), Q("新"));
  // A renamed control is no longer found under its old name.
  again->setObjectName(Q("编辑框乙"));
  EXPECT_EQ(Ui().GetText(W(), edit), Text());
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框乙")), Gb("新"));

  window_.reset();
  EXPECT_FALSE(Ui().WindowExists(W()));
  EXPECT_EQ(Ui().GetText(W(), Gb("编辑框乙")), Text());
}

TEST_F(ToolkitTest, WorkerThreadCallsAreCarriedOutOnTheWindowThread) {
  const Text edit = Gb("编辑框甲");
  // Atomic because the worker sets it while the main thread polls it. The plain variables below
  // are read only after join(), which makes the worker's writes visible.
  std::atomic<bool> done{false};
  Text read;
  bool ranOnGuiThread = false;
  // Starts at a value that is neither the expected 0 nor the -1 of a missing control, so a call
  // that never ran would show.
  int index = -2;
  std::thread worker([&] {
    Ui().SetText(W(), edit, Gb("工作线程写的"));
    read = Ui().GetText(W(), edit);
    Ui().AddRow(W(), Gb("列表框"), Gb("行"));
    Ui().SetRowGreyed(W(), Gb("列表框"), 0, true);
    index = Ui().GetCurrentIndex(W(), Gb("组合框方式"));
    Ui().RunOnWindowThread([&] { ranOnGuiThread = QThread::currentThread() == qApp->thread(); });
    EXPECT_FALSE(Ui().OnWindowThread());
    Ui().ProcessEvents();  // only yields here
    done = true;
  });
  while (!done) Ui().ProcessEvents();
  // Joining before the loop above has finished would deadlock: the worker waits for jobs that only
  // this thread can run.
  worker.join();
  EXPECT_TRUE(ranOnGuiThread);
  EXPECT_EQ(read, Gb("工作线程写的"));
  EXPECT_EQ(window_->findChild<QLineEdit*>(Q("编辑框甲"))->text(), Q("工作线程写的"));
  EXPECT_TRUE(Ui().RowGreyed(W(), Gb("列表框"), 0));
  // A QComboBox selects its first item when items are added to an empty box, hence 0.
  EXPECT_EQ(index, 0);
}

TEST_F(ToolkitTest, PostedJobRunsWhenEventsAreProcessed) {
  bool ran = false;
  // join() returns although no events are processed yet, so posting does not wait for the job. The
  // job then stays queued until ProcessEvents.
  std::thread([&] { Ui().PostToWindowThread([&] { ran = true; }); }).join();
  EXPECT_FALSE(ran);
  Ui().ProcessEvents();
  EXPECT_TRUE(ran);
}

TEST_F(ToolkitTest, QueuedJobsRunAloneAndEveryLaterBatchStillGetsItsTurn) {
  std::vector<int> order;
  bool timerRan = false;
  // Due at once, so it would fire if RunQueuedJobs processed ordinary events too.
  QTimer::singleShot(0, [&] { timerRan = true; });
  std::thread([&] {
    // The number is captured by value, because the loop variable is gone by the time the jobs run.
    for (int i = 1; i <= 3; ++i) Ui().PostToWindowThread([&order, i] { order.push_back(i); });
  }).join();
  // Runs the three waiting jobs in the order they were posted, without going through the event
  // loop.
  Ui().RunQueuedJobs();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(timerRan);  // no timers, input or paints in between
  // Jobs queued after the queue ran dry, while its first wake-up may still
  // be on its way, run at the next processing of events.
  for (int batch = 0; batch < 3; ++batch) {
    // Each batch comes from a fresh thread that has ended before events are processed. A missed
    // wake-up would leave a job behind and one of the three 4s out of the list.
    std::thread([&] { Ui().PostToWindowThread([&order] { order.push_back(4); }); }).join();
    Ui().ProcessEvents();
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 4, 4}));
  // The timer was only held back, not lost: ProcessEvents above lets it fire.
  EXPECT_TRUE(timerRan);
}

TEST_F(ToolkitTest, JobsOfOneWorkerRunInTheOrderGiven) {
  // A posted update followed by a waiting one: the later write must win, as
  // it would if the worker had made both calls itself.
  const Text edit = Gb("编辑框甲");
  // order needs no lock, since both jobs that write to it run on the window's thread and it is
  // read after join().
  std::atomic<bool> waiting{false}, done{false};
  std::vector<int> order;
  std::thread worker([&] {
    Ui().PostToWindowThread([&] {
      order.push_back(1);
      Ui().SetText(W(), edit, "posted");
    });
    // Set after the first job is posted, so the main thread knows that job is already in the
    // queue.
    waiting = true;
    Ui().RunOnWindowThread([&] { order.push_back(2); });
    Ui().SetText(W(), edit, "waited");
    done = true;
  });
  // Let both jobs queue up before the window's thread looks at them.
  while (!waiting) std::this_thread::yield();
  // Gives the worker time to queue its waiting job as well. Without the pause the first pass could
  // run the posted job alone, and the order of two queued jobs would go untested.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  while (!done) Ui().ProcessEvents();
  worker.join();
  // One more pass lets a posted job that was left behind run now, where it would overwrite
  // "waited" and fail the check below.
  Ui().ProcessEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(Ui().GetText(W(), edit), "waited");
}

TEST_F(ToolkitTest, ModalWindowReturnsWhenClosedAndCloseMayBeRefused) {
  auto dialog = std::make_unique<QWidget>();
  dialog->setObjectName(Q("对话窗口"));
  Ui().RegisterWindow(dialog.get());
  bool wasVisibleInside = false;
  // Queued before ShowModal because that call blocks. The timer fires inside the modal loop,
  // records that the dialog is visible and hides it, which lets ShowModal return.
  QTimer::singleShot(0, [&] {
    wasVisibleInside = Ui().GetVisible(Gb("对话窗口"), Text());
    Ui().HideWindow(Gb("对话窗口"));
  });
  Ui().ShowModal(Gb("对话窗口"), W());
  EXPECT_TRUE(wasVisibleInside);
  EXPECT_FALSE(dialog->isVisible());
  // Owned by the test window, yet its controls do not become the owner's.
  EXPECT_EQ(dialog->parentWidget(), window_.get());
  EXPECT_EQ(Ui().Kind(W(), Gb("对话窗口")), ControlKind::None);
  // Destroyed while its parent still lives, which removes it from the parent's children, so it is
  // not deleted a second time along with window_.
  dialog.reset();

  Ui().ShowWindow(W());
  window_->refuse = true;
  // A refused close returns false and leaves the window visible; the same call succeeds once
  // refuse is cleared.
  EXPECT_FALSE(Ui().CloseWindow(W()));
  EXPECT_TRUE(Ui().GetVisible(W(), Text()));
  window_->refuse = false;
  EXPECT_TRUE(Ui().CloseWindow(W()));
  EXPECT_FALSE(Ui().GetVisible(W(), Text()));
}

TEST(ToolkitInteractions, ScriptedMessageBoxAnswersAndRecords) {
  test::ScopedScriptedInteractions ui;
  // Queued answers are used up by the message boxes that follow. With the queue empty, YesNo gives
  // Yes and the default buttons give Ok.
  ui->QueueAnswer(Answer::Cancel);
  EXPECT_EQ(Ui().MessageBox(Gb("确定要删除吗？"), Text(), Buttons::OkCancel), Answer::Cancel);
  // Nothing queued: the affirmative button.
  EXPECT_EQ(Ui().MessageBox(Gb("继续退出？"), Gb("提示"), Buttons::YesNo, true), Answer::Yes);
  EXPECT_EQ(Ui().MessageBox(Gb("已保存所有数据！")), Answer::Ok);

  const auto calls = ui->CallsOf("MessageBox");
  // ASSERT ends the test on a wrong count, so the indexing below cannot run past the end.
  ASSERT_EQ(calls.size(), 3u);
  // The recorded arguments are the message and then the title, which is empty when the caller
  // gives none.
  EXPECT_EQ(calls[0].args, (TextList{Gb("确定要删除吗？"), Text()}));
  EXPECT_EQ(calls[0].buttons, Buttons::OkCancel);
  EXPECT_FALSE(calls[0].warning);
  EXPECT_EQ(calls[1].args[1], Gb("提示"));
  EXPECT_TRUE(calls[1].warning);
  EXPECT_EQ(ui->LastMessage(), Gb("已保存所有数据！"));

  // One folder is queued for two calls: the first receives it, the second gets empty text, as if
  // the operator had cancelled.
  ui->QueueFolder(Gb("/tmp/文章"));
  EXPECT_EQ(Ui().Ask().BrowseFolder(Gb("请选择一个文件夹"), Text()), Gb("/tmp/文章"));
  EXPECT_EQ(Ui().Ask().BrowseFolder(Gb("请选择一个文件夹"), Text()), Text());
  // Under the script this is only recorded and answered with true; without a script the same call
  // returns false, as the next test shows.
  EXPECT_TRUE(Ui().Ask().PowerOff());
  EXPECT_EQ(ui->CountOf("PowerOff"), 1);
}

// Guards nest: each puts its own interactions in place and brings back those before it when its
// scope ends, so after the inner block the first one answers again.
TEST(ToolkitInteractions, GuardRestoresThePreviousInteractions) {
  Interactions* outer = nullptr;
  {
    test::ScopedScriptedInteractions first;
    outer = &*first;
    {
      test::ScopedScriptedInteractions second;
      EXPECT_EQ(&Ui().Ask(), &*second);
    }
    EXPECT_EQ(&Ui().Ask(), outer);
  }
  // The first guard is gone by now, so outer serves only as an address to compare and must not be
  // dereferenced.
  EXPECT_NE(&Ui().Ask(), outer);
  // The stand-in never agrees to a question.
  EXPECT_EQ(Ui().MessageBox(Gb("删除？"), Text(), Buttons::OkCancel), Answer::Cancel);
  EXPECT_FALSE(Ui().Ask().PowerOff());
}

// The input alternates descriptions and patterns separated by bars. Each pair becomes one Qt
// entry, entries are joined by two semicolons, semicolons between patterns turn into spaces, and
// *.* becomes *. A last description without a pattern is dropped.
TEST(ToolkitInteractions, FileFilterInQtForm) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  const Case cases[] = {
      {"配置文件|*.ini|全部文件|*.*", "配置文件 (*.ini);;全部文件 (*)"},
      {"文本|*.txt;*.htm", "文本 (*.txt *.htm)"},
      {"文本|*.txt|孤立描述", "文本 (*.txt)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtFileFilter(Gb(c.filter)), Q(c.qt));
  }
}

// Mixes simplified and traditional characters, the euro sign and one character beyond the basic
// plane; a conversion to a smaller character set would lose some of them.
TEST(ToolkitInteractions, QStringConversionKeepsEveryCharacter) {
  const QString text = Q("ASCII 中文 繁體 𠀀 €");
  EXPECT_EQ(ToQString(FromQString(text)), text);
  EXPECT_EQ(FromQString(Q("中")), Gb("中"));
}

}  // namespace
}  // namespace pm::ui
