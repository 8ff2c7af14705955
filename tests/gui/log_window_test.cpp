// The run log: time texts, the run's log file, the log window's rows and
// buttons, and the view-log button of the main window.
#include "gui/log_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <memory>
#include <thread>
#include <vector>

#include "support/rect_printing.h"
#include "gui/shared_window_controls.h"
#include "config/config_store.h"
#include "gui/main_window/main_window.h"
#include "gui/window_placement.h"
#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_log.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/test_clock.h"

namespace pm {
namespace {

using ui::Ui;

// Converts the GB texts of the program to UTF-8, so that they compare with this file's literals
// and print readably on failure.
std::string U(const Text& gb) { return GbToUtf8(gb); }

// Kinds 0, 1 and 2 give date and time, date, and time; there the text replaces the colons of the
// time, as in "09-05-00" for "-". Kind -1 takes the text as a pattern: "#3/#2 #4时" puts in day 14,
// month 04 and hour 09, padded to two digits. Marks it doesn't know, such as #7 or ##, stay as
// typed, and kind 5 gives an empty text.
TEST(FormatTimestampTest, KindsPatternsAndSeparators) {
  const LocalTime t{2020, 4, 14, 9, 5, 0};
  const struct {
    int kind;
    const char* text;
    const char* out;
  } cases[] = {
      {0, "", "2020-04-14 09:05:00"},
      {1, "", "2020-04-14"},
      {2, "", "09:05:00"},
      {2, "-", "09-05-00"},
      {0, "-", "2020-04-14 09-05-00"},
      {-1, "#3/#2 #4时", "14/04 09时"},
      {-1, "#7#0##", "#7#0##"},
      {5, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U(FormatTimestamp(c.kind, Utf8ToGb(c.text), t)), c.out) << c.kind << c.text;
  EXPECT_EQ(FormatTimestamp(0, {}, LocalTime{2021, 12, 31, 23, 59, 58}), "2021-12-31 23:59:58");
}

// Joins a real run log to a real log window: each line goes to a file below dir_ and to the rows
// that the window shows. The window's callback reads log_ when it is called, so a test may click
// the locate button at any time between SetUp and TearDown.
class RunLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<MainWindow>();
    log_ = std::make_unique<RunLog>(dir_.Path());
    window_ = std::make_unique<LogWindow>([this] { LocateLogFile(*log_); });
    log_->SetRows(&LogWindowRows());
    // LogLine's first argument picks the label: 1 is "d(u)" and 2 is "站点二(管理)". 0 shows as 全局, and
    // a number without a label, such as 7, leaves the site column empty.
    log_->SetSiteLabels({Gb("d(u)"), Gb("站点二(管理)")});
  }
  // The log holds the pointer to the rows it was given in SetUp, so it goes before the window.
  void TearDown() override {
    log_.reset();
    window_.reset();
    main_.reset();
  }
  static Text L() { return Gb(ui::names::kLogWindow); }
  static Text M() { return Gb(ui::names::kMainWindow); }
  static Text List() { return Gb("列表框"); }
  // Reads the whole log through the toolkit, whatever filter the view has on. Pending events are
  // handled first, so that work posted to the window is done before the rows are counted.
  std::vector<std::vector<std::string>> Rows() {
    QApplication::processEvents();
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < Ui().ListRowCount(L(), List()); ++r) {
      std::vector<std::string> cells;
      for (const Text& cell : Ui().ListRow(L(), List(), r)) cells.push_back(U(cell));
      rows.push_back(cells);
    }
    return rows;
  }

  test::ScopedScriptedInteractions scripted_;
  // This fixed start gives both the name of the log file and the time of each line, so the tests
  // can spell them out.
  test::TestClock clock_{2020, 4, 14, 9, 5, 3};
  test::TempProgramDir dir_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<RunLog> log_;
  std::unique_ptr<LogWindow> window_;
};

// Ties the catalogue of names to the form: a control renamed on one side only would be reported
// here as None.
TEST_F(RunLogTest, EveryCatalogueNameIsAControlOfTheForm) {
  for (const gui::log::Control c : gui::log::kAll)
    EXPECT_NE(Ui().Kind(L(), c.Gb()), ui::ControlKind::None) << c.utf8;
}

TEST_F(RunLogTest, WindowFormHasItsColumnsAndCaption) {
  EXPECT_EQ(U(Ui().GetText(L(), Text())), "日志");
  EXPECT_EQ(Ui().GetGeometry(L(), Text()).width, 900);
  EXPECT_EQ(Ui().GetGeometry(L(), Text()).height, 480);
  EXPECT_EQ(Ui().Kind(L(), List()), ui::ControlKind::ListView);
  EXPECT_EQ(U(Ui().GetText(L(), Gb("按钮定位日志"))), "开始发布之后才有日志");
  auto* view = window_->findChild<QTableView*>(QStringLiteral("列表框"));
  ASSERT_NE(view, nullptr);
  const QStringList titles = {QStringLiteral("时间"), QStringLiteral("站点"), QStringLiteral("消息")};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
  EXPECT_EQ(view->columnWidth(0), 100);
  // An address with a port and its user fits the site column.
  EXPECT_GE(view->columnWidth(1), 150);
  // Measured in the view's own font, so the check holds whatever font and scale the test machine
  // has.
  EXPECT_GT(view->columnWidth(1), view->fontMetrics().horizontalAdvance(QStringLiteral("127.0.0.1:59393(admin)")));

  // The message takes the rest of the width: no horizontal scroll bar, at the
  // opening size and after a resize, even with rows.
  log_->OpenRunLog();
  // Alternates between 全局 and the first site, with far more rows than fit at any of the sizes
  // below.
  for (int i = 0; i < 60; ++i) log_->LogLine(i % 2, Gb("读取待更新文章列表成功，总共 6 篇文章！"));
  for (const QSize size : {QSize(900, 480), QSize(800, 500), QSize(1200, 300)}) {
    SCOPED_TRACE(size.width());
    window_->show();
    window_->resize(size);
    QApplication::processEvents();
    // The list takes the whole width and the height the search bar and the
    // line's text leave; the locate button is the bottom band.
    const ui::Rect list = Ui().GetGeometry(L(), List());
    EXPECT_EQ(list.left, 0);
    EXPECT_EQ(list.width, size.width());
    // At 900 x 480 the list must be higher than 480 - 32 - 110 = 338: 32 for the button's band,
    // 110 as the most the search bar and the line's text may take.
    EXPECT_GT(list.height, size.height() - 32 - 110);
    EXPECT_EQ(Ui().GetGeometry(L(), Gb("按钮定位日志")), (ui::Rect{0, size.height() - 32, size.width(), 32}));
    // Compared with the viewport and not the window, because a vertical scroll bar takes its width
    // from the columns.
    EXPECT_EQ(view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2), view->viewport()->width());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  }
  log_->CloseRunLog();
}

TEST_F(RunLogTest, SearchAndFailuresOnlyNarrowTheListWhileLinesKeepComing) {
  log_->OpenRunLog();
  log_->LogLine(1, Gb("登录成功！"));
  log_->LogLine(2, Gb("登录失败，正在重试.."));
  log_->LogLine(1, Gb("更新成功：标题一"));
  log_->LogLine(2, Gb("文章不存在：a.txt"));
  auto* view = window_->findChild<QTableView*>(QStringLiteral("列表框"));
  // The messages the view shows after filtering, in contrast to Rows(), which gives all lines of
  // the log.
  auto shown = [&] {
    QApplication::processEvents();
    std::vector<std::string> messages;
    for (int r = 0; r < view->model()->rowCount(); ++r)
      messages.push_back(view->model()->index(r, 2).data().toString().toStdString());
    return messages;
  };
  auto* failures = window_->findChild<QAbstractButton*>(QStringLiteral("选择框只看失败"));
  auto* search = window_->findChild<QLineEdit*>(QStringLiteral("编辑框搜索日志"));
  ASSERT_NE(failures, nullptr);
  ASSERT_NE(search, nullptr);

  failures->click();
  // "文章不存在" counts as a failure too, although the word 失败 is not in it.
  EXPECT_EQ(shown(), (std::vector<std::string>{"登录失败，正在重试..", "文章不存在：a.txt"}));
  // New lines pass the same filter; the log itself keeps every line.
  log_->LogLine(1, Gb("更新失败：标题二"));
  log_->LogLine(1, Gb("更新成功：标题三"));
  // Of the two new lines only 更新失败：标题二 passes, so the view goes from 2 to 3 rows while the log
  // goes from 4 to 6.
  EXPECT_EQ(shown().size(), 3u);
  EXPECT_EQ(Rows().size(), 6u);

  search->setText(QStringLiteral("站点二"));  // the site column is searched too
  // Both filters apply together: 更新失败：标题二 is a failure but belongs to the first site, so the
  // search drops it.
  EXPECT_EQ(shown(), (std::vector<std::string>{"登录失败，正在重试..", "文章不存在：a.txt"}));
  // The second click switches the failures filter off, which lets the successful lines back in for
  // the next search.
  failures->click();
  search->setText(QStringLiteral("标题"));
  EXPECT_EQ(shown(), (std::vector<std::string>{"更新成功：标题一", "更新失败：标题二", "更新成功：标题三"}));
  EXPECT_EQ(window_->findChild<QLabel*>(QStringLiteral("标签日志行数"))->text(), QStringLiteral("显示 3 / 共 6 行"));
  search->clear();
  EXPECT_EQ(shown().size(), 6u);
  log_->CloseRunLog();
}

TEST_F(RunLogTest, SelectedLinesShowWholeAndCopyAsTheFileHoldsThem) {
  log_->OpenRunLog();
  // Far longer than the message column can show, so the detail box and the copy must take the text
  // from the log and not from what is drawn.
  const std::string longMessage = "更新失败：" + std::string(300, 'x');
  log_->LogLine(1, Utf8ToGb(longMessage));
  log_->LogLine(0, Gb("结束"));
  window_->show();
  QApplication::processEvents();
  auto* view = window_->findChild<QTableView*>(QStringLiteral("列表框"));
  // A click on the row, as the operator selects it.
  const QRect row = view->visualRect(view->model()->index(0, 2));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
  auto* detail = window_->findChild<QPlainTextEdit*>(QStringLiteral("编辑框日志详情"));
  EXPECT_TRUE(detail->toPlainText().contains(QString::fromStdString(longMessage)));
  EXPECT_TRUE(detail->isReadOnly());

  // Shift extends the selection from the clicked row to the second one, so the copy has to hold
  // both lines.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    view->visualRect(view->model()->index(1, 2)).center());
  QTest::keySequence(view, QKeySequence::Copy);
  const std::string copied = U(scripted_->ClipboardText());
  // Each copied line is time, site and message with tabs between and CR LF at the end, as in the
  // log file. The search text starts at the first tab and so leaves the time out.
  EXPECT_NE(copied.find("\td(u)\t" + longMessage + "\r\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find("\t全局\t结束\r\n"), std::string::npos) << copied;
  log_->CloseRunLog();
}

TEST_F(RunLogTest, WindowOpensFirstBesideTheMainWindowAndLaterWhereItWasLeft) {
  const QRect screen = main_->screen()->availableGeometry();
  // Small enough to fit into the half of the screen that the main window leaves free.
  window_->resize(500, 300);
  // Room to the right of the main window: the log covers neither its site
  // list nor its start button.
  main_->setGeometry(screen.left(), screen.top(), screen.width() / 2, 300);
  main_->show();
  ShowLogWindow();
  QApplication::processEvents();
  EXPECT_FALSE(window_->frameGeometry().intersects(main_->frameGeometry()));
  EXPECT_TRUE(screen.contains(window_->frameGeometry()));

  // Later it opens where the operator left it.
  HideLogWindow();
  // Moved while hidden: showing it again must keep this place and not put the window beside the
  // main window a second time.
  window_->move(screen.topLeft() + QPoint(5, 7));
  ShowLogWindow();
  QApplication::processEvents();
  EXPECT_EQ(window_->pos(), screen.topLeft() + QPoint(5, 7));
}

// PlaceBeside looks for room to the right, to the left and below the owner. Only when the owner
// fills the screen may the two overlap, which is what the covers field expects.
TEST(WindowPlacementTest, BesideTheOwnerWhereThereIsRoomElseOverItsRightHalf) {
  QWidget owner, window;
  const QRect screen = owner.screen()->availableGeometry();
  const struct {
    const char* what;
    QRect owner;
    bool covers;
  } cases[] = {
      {"room to the right", QRect(screen.topLeft(), QSize(screen.width() / 2, 300)), false},
      {"room to the left", QRect(screen.topLeft() + QPoint(screen.width() / 2, 0), QSize(screen.width() / 2, 300)),
       false},
      {"room below", QRect(screen.topLeft(), QSize(screen.width(), screen.height() / 2)), false},
      {"no room", screen, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Size and owner are set anew for each case, so that none starts from what the placement
    // before it left behind.
    window.resize(450, 280);
    owner.setGeometry(c.owner);
    PlaceBeside(window, &owner);
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry().intersects(owner.frameGeometry()), c.covers);
    // Where it must cover the owner, it keeps clear of the owner's left side
    // (the site list) and does not grow past the room.
    if (c.covers) {
      // QRect::center() rounds: an owner 800 wide at 0 has its centre at 399, and the window may
      // start from 398 on.
      EXPECT_GE(window.frameGeometry().left(), owner.frameGeometry().center().x() - 1);
    }
  }
}

// Windows whose place is kept in a settings file of their own, with the store opened afresh for
// each test.
class KeptPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.Open(dir_.GbFile("settings.ini"))); }
  std::string Stored() { return U(store_.ReadRaw(Gb("窗口位置"), Gb("工具窗口"), Gb("<none>"))); }
  // The object name is the key of the stored place, so a second window made here takes up the
  // place of the first. The callback is the first placement, at the top left of the screen, for
  // when no usable place is stored.
  std::unique_ptr<QWidget> NewWindow() {
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("工具窗口"));
    window->resize(300, 200);
    KeepWindowPlace(*window, store_, [](QWidget& w) { w.move(w.screen()->availableGeometry().topLeft()); });
    return window;
  }
  test::TempProgramDir dir_;
  ConfigStore store_;
};

TEST_F(KeptPlaceTest, AWindowReopensWhereAndAsLargeAsItWasLeft) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto window = NewWindow();
  window->show();
  QApplication::processEvents();
  // Left where it was placed: nothing to remember, the file stays as it was.
  RememberWindowPlaces(store_);
  EXPECT_EQ(Stored(), "<none>");

  window->move(screen.topLeft() + QPoint(30, 40));
  window->resize(320, 210);
  window->hide();
  RememberWindowPlaces(store_);  // with the other settings, also for a hidden window
  const QPoint at = screen.topLeft() + QPoint(30, 40);
  // Stored as x, y, width and height: on a screen that starts at 0,0 this reads "30,40,320,210".
  EXPECT_EQ(Stored(), std::to_string(at.x()) + "," + std::to_string(at.y()) + ",320,210");
  // Gone before its successor is made, so that two windows never share one name.
  window.reset();

  auto again = NewWindow();
  again->show();
  QApplication::processEvents();
  EXPECT_EQ(again->pos(), at);
  EXPECT_EQ(again->size(), QSize(320, 210));
}

TEST_F(KeptPlaceTest, APlaceOffEveryScreenOrUnreadableIsLeftForTheFirstPlacement) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // In turn: off every screen, a width that is not a number, and a size too small to use. Each
  // must end where the callback of NewWindow puts the window.
  for (const char* stored : {"-5000,-5000,300,200", "40,40,nonsense,200", "40,40,20,10"}) {
    SCOPED_TRACE(stored);
    store_.WriteRaw(Gb("窗口位置"), Gb("工具窗口"), Gb(stored));
    auto window = NewWindow();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->pos(), screen.topLeft());
  }
  // Larger than the screen: shrunk to it, title bar in view.
  store_.WriteRaw(Gb("窗口位置"), Gb("工具窗口"), Gb("0,0,90000,90000"));
  auto window = NewWindow();
  window->show();
  QApplication::processEvents();
  EXPECT_TRUE(screen.contains(window->geometry()));
}

// The window is centred on its owner and then pushed inside the screen. With the screen at 0,0 the
// owner of the last case lies at -150,-120 and its middle at -50,-45; a window of 200 x 100 would
// start at -150,-95 and is moved to 0,0.
TEST(WindowPlacementTest, OverTheOwnersMiddleButInsideTheScreen) {
  QWidget owner, window;
  const QRect screen = owner.screen()->availableGeometry();
  window.resize(200, 100);
  const struct {
    const char* what;
    QPoint ownerAt;
    QPoint expected;  // the window's top left corner
  } cases[] = {
      {"middle", screen.topLeft() + QPoint(50, 50), screen.topLeft() + QPoint(50 + 100 - 100, 50 + 75 - 50)},
      {"past the bottom right", screen.bottomRight() - QPoint(20, 10),
       screen.bottomRight() + QPoint(1, 1) - QPoint(200, 100)},
      {"past the top left", screen.topLeft() - QPoint(150, 120), screen.topLeft()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    owner.setGeometry(QRect(c.ownerAt, QSize(200, 150)));
    PlaceOverMiddleOf(window, &owner);
    EXPECT_EQ(window.pos(), c.expected);
  }
  PlaceOverMiddleOf(window, nullptr);  // no owner: left where it is
  // Still at the place the last case gave it.
  EXPECT_EQ(window.pos(), cases[2].expected);

  // Larger than the screen (a large scale factor): shrunk to it, but never
  // below what its layout needs.
  owner.setGeometry(QRect(screen.topLeft() + QPoint(50, 50), QSize(200, 150)));
  window.resize(screen.size() + QSize(300, 200));
  PlaceOverMiddleOf(window, &owner);
  EXPECT_EQ(window.geometry(), screen);
  QWidget least;
  least.setMinimumSize(screen.width() + 10, 100);
  least.resize(screen.size() + QSize(300, 200));
  PlaceOverMiddleOf(least, &owner);
  // The minimum width wins over the screen, so only the height shrinks; the window then starts at
  // the top left and runs 10 pixels over on the right.
  EXPECT_EQ(least.size(), QSize(screen.width() + 10, screen.height()));
  EXPECT_EQ(least.pos(), screen.topLeft());

  // Shown, with its frame: the frame fits the screen.
  QWidget shown;
  shown.resize(screen.size() + QSize(300, 200));
  shown.show();
  PlaceOverMiddleOf(shown, &owner);
  EXPECT_EQ(shown.frameGeometry(), screen);
}

TEST_F(RunLogTest, LinesGoToTheRunFileAndTheListAsOne) {
  // A row from before the run: it is missing from the rows compared below, because opening the log
  // empties the list.
  Ui().AddListRow(L(), List(), {"old", "row", "x"});
  log_->OpenRunLog(LocalNow());
  // The time in the name has dashes because Windows allows no colon in a file name.
  const std::string file = "日志/2020-04-14 09-05-03.txt";
  EXPECT_TRUE(dir_.Exists(file));
  EXPECT_EQ(U(fs::FileNameOf(log_->LogFilePath())), "2020-04-14 09-05-03.txt");

  log_->LogLine(0, Gb("开始"));
  clock_.Advance(2000);
  log_->LogLine(1, Gb("消息一"));
  // An empty message becomes a line of 35 dashes without time or site in the file, while the list
  // gets a normal row with an empty message.
  log_->LogLine(2, "");
  log_->LogLine(7, "x");
  // Written at once: the file is complete while the run still goes.
  EXPECT_EQ(dir_.Read(file), Utf8ToGb("09:05:03\t全局\t开始\r\n09:05:05\td(u)\t消息一\r\n") + std::string(35, '-') +
                                 "\r\n09:05:05\t\tx\r\n");
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"09:05:03", "全局", "开始"},
                                                           {"09:05:05", "d(u)", "消息一"},
                                                           {"09:05:05", "站点二(管理)", ""},
                                                           {"09:05:05", "", "x"}}));
  EXPECT_EQ(U(Ui().GetText(L(), Gb("按钮定位日志"))), "点击定位日志文件：2020-04-14 09-05-03.txt");

  // A second run in the same second empties the file and the list.
  log_->CloseRunLog();
  // Set back to the start, so the second run gets the same file name as the first.
  clock_.SetLocal(2020, 4, 14, 9, 5, 3);
  log_->OpenRunLog(LocalNow());
  log_->LogLine(0, "again");
  EXPECT_EQ(dir_.Read(file), "09:05:03\t" + Gb("全局") + "\tagain\r\n");
  EXPECT_EQ(Rows().size(), 1u);
}

// Four threads write 200 lines each. The order between threads is free, but file and list must
// agree on it: row n of the list has to be line n of the file, unbroken.
TEST_F(RunLogTest, LinesOfManyThreadsNeitherInterleaveNorReorder) {
  log_->OpenRunLog(LocalNow());
  std::vector<std::thread> threads;
  for (int t = 1; t <= 4; ++t)
    threads.emplace_back([this, t] {
      // t % 3 spreads the threads over the labels 1, 2, 0 and 1, so 全局 and both sites occur.
      for (int i = 0; i < 200; ++i) log_->LogLine(t % 3, "thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (std::thread& t : threads) t.join();
  log_->CloseRunLog();
  const std::string text = dir_.Read("日志/2020-04-14 09-05-03.txt");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 800u);
  std::size_t pos = 0;
  for (const auto& row : rows) {
    const std::size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(pos, end - pos);
    // Only the site can hold Chinese here, and the file is in GB, so only that cell is converted
    // back.
    EXPECT_EQ(line, row[0] + "\t" + Utf8ToGb(row[1]) + "\t" + row[2]);
    pos = end + 2;
  }
  // Nothing is left in the file after the last row, so it holds no line that the list lacks.
  EXPECT_EQ(pos, text.size());
}

TEST_F(RunLogTest, LogFolderThatCannotBeMadeLeavesTheLinesInTheList) {
  // A file of that name keeps the folder from being created, so the log can't open its file.
  dir_.Write("日志", "a file where the folder should be");
  log_->OpenRunLog(LocalNow());
  log_->LogLine(0, "still listed");
  EXPECT_EQ(Rows().size(), 1u);
  // The locate button does nothing for a file that is not there.
  LocateLogFile(*log_);
  EXPECT_EQ(scripted_->CountOf("ShowInFileManager"), 0);
}

TEST_F(RunLogTest, LocateButtonOpensTheFileManagerOnTheFile) {
  LocateLogFile(*log_);  // before any run: nothing
  EXPECT_EQ(scripted_->CountOf("ShowInFileManager"), 0);
  log_->OpenRunLog(LocalNow());
  auto* button = window_->findChild<QAbstractButton*>(QStringLiteral("按钮定位日志"));
  ASSERT_NE(button, nullptr);
  button->click();
  const auto calls = scripted_->CallsOf("ShowInFileManager");
  ASSERT_EQ(calls.size(), 1u);
  // The first argument is the folder, the second the file to point out in it.
  EXPECT_EQ(calls[0].args[0], dir_.GbFile("日志"));
  EXPECT_EQ(calls[0].args[1], dir_.GbFile("日志/2020-04-14 09-05-03.txt"));
}

// The caption of the main window's button has to follow the log window whichever way it is shown
// or hidden.
TEST_F(RunLogTest, ViewLogButtonAndCloseBoxShowAndHideTheWindow) {
  const Text button = Gb("按钮查看日志");
  EXPECT_FALSE(Ui().GetVisible(L(), Text()));
  ToggleLogWindow();
  EXPECT_TRUE(Ui().GetVisible(L(), Text()));
  EXPECT_EQ(U(Ui().GetText(M(), button)), "关闭日志");
  ToggleLogWindow();
  EXPECT_FALSE(Ui().GetVisible(L(), Text()));
  EXPECT_EQ(U(Ui().GetText(M(), button)), "查看日志");

  ToggleLogWindow();
  window_->close();  // the close box only hides it
  QApplication::processEvents();
  EXPECT_FALSE(Ui().GetVisible(L(), Text()));
  EXPECT_TRUE(Ui().WindowExists(L()));
  EXPECT_EQ(U(Ui().GetText(M(), button)), "查看日志");
  // Had the close box left the state at "shown", this call would hide the window instead of
  // opening it.
  ToggleLogWindow();
  EXPECT_TRUE(Ui().GetVisible(L(), Text()));
}

}  // namespace
}  // namespace pm
