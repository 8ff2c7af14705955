// The window "发布统计": opened from the main window's strip, it reads the
// records off its thread, shows the chart and the table for the chosen days,
// sorts the table and exports it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSeries>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>
#include <QValueAxis>
#include <filesystem>

#include "gui/stats/publish_statistics_window.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "run/publish_record.h"
#include "run/run_log.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

using ui::Ui;

// Builds the content of one record file: count lines of tab-separated fields, each ended by CRLF
// and dated with the given day. The running number gives each line its own path, so a count of 3
// yields /a/0.txt, /a/1.txt and /a/2.txt.
std::string Lines(const std::string& date, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += date + " 08:00:00\t/a/" + std::to_string(i) + ".txt\t1\t0123456789abcdef0123456789abcdef\tt\ta\t1\r\n";
  return text;
}

// Twelve sites are set up in a temporary program folder, site i with i posts dated today. The
// totals are therefore all different and known beforehand: 12 for the busiest, 78 altogether.
// Tests that change the folder must do so before they open the window.
class PublishStatisticsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    std::filesystem::create_directories(dir_.OsFile("发布记录"));
    // Records dated today fall into the 7, 30 and 90 day ranges alike, so the totals do not depend
    // on the chosen range.
    const std::string today = GbToUtf8(FormatTimestamp(1));
    for (int i = 1; i <= 12; ++i) {
      SiteConfig site;
      site.domain = "s" + std::to_string(i) + ".com";
      site.userName = "admin";
      sites_.Append(site);
      // The file name is derived from the site's label by the program's own function, so the
      // window finds the records under the name it looks for.
      dir_.Write("发布记录/" + GbToUtf8(PublishRecordFileName(SiteLabel(site))), Lines(today, i));
    }
  }
  // Runs before the members are destroyed, so the window goes while its owner and the folder still
  // exist. Deleting null does nothing if no window was left.
  void TearDown() override { delete Ui().FindWindow(Gb("发布统计窗口")); }
  PublishStatisticsWindow* OpenAndWait() {
    PublishStatisticsWindow* window = OpenPublishStatistics(&owner_, Utf8ToGb(dir_.Path()), sites_);
    QElapsedTimer clock;
    clock.start();
    // The wait has to process events, because the window's reading state is followed from the
    // thread that runs the event loop. The limit of ten seconds turns a stuck read into a failed
    // expectation instead of a hang.
    while (window->Reading() && clock.elapsed() < 10000) {
      QApplication::processEvents();
      QThread::msleep(2);
    }
    EXPECT_FALSE(window->Reading());
    return window;
  }
  QTableWidget* Table(PublishStatisticsWindow* w) { return w->findChild<QTableWidget*>(QStringLiteral("列表框统计")); }

  test::ScopedScriptedInteractions scripted_;
  test::TempProgramDir dir_{"pm-stats-window"};
  SiteList sites_;
  QWidget owner_;
};

TEST_F(PublishStatisticsWindowTest, ShowsTheBusiestSitesTheRestAndATableForTheChosenDays) {
  PublishStatisticsWindow* window = OpenAndWait();
  auto* days = window->findChild<QComboBox*>(QStringLiteral("组合框天数"));
  ASSERT_NE(days, nullptr);
  for (int index : {0, 1, 2}) {
    days->setCurrentIndex(index);
    SCOPED_TRACE(index);
    const int expectedDays = index == 0 ? 7 : index == 1 ? 30 : 90;
    EXPECT_EQ(window->LastDays(), expectedDays);
    QTableWidget* table = Table(window);
    EXPECT_EQ(table->rowCount(), 12);
    // Column 0 holds the site, column 1 the total and the last column today. For 7 days that makes
    // 10 columns, with today at index 2 + 7 = 9.
    EXPECT_EQ(table->columnCount(), 3 + expectedDays);
    // Busiest first; the total column sorts as numbers (12 before 9).
    EXPECT_EQ(table->item(0, 0)->text(), "s12.com(admin)");
    EXPECT_EQ(table->item(0, 1)->text(), "12");
    // Descending totals run 12, 11, 10, 9, so row 3 is the first with a single digit. Sorted as
    // text, "9" would come before "12".
    EXPECT_EQ(table->item(3, 1)->text(), "9");
    EXPECT_EQ(table->item(0, 2 + expectedDays)->text(), "12");  // today, the last column
    // Ten sites and "其它" (s1 and s2: 3 posts) in the chart.
    auto* view = window->findChild<QChartView*>(QStringLiteral("图表"));
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->chart()->series().isEmpty());
  }
  Table(window)->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(Table(window)->item(0, 0)->text(), "s1.com(admin)");

  const Text path = Utf8ToGb(dir_.OsFile("stats.csv"));
  // The answer to the save dialog must be queued before the export button is clicked, since the
  // click asks for the path straight away.
  scripted_->QueueSaveFile(path);
  // The loop above ended on 90 days; the file is compared with the 7 day export, so the range has
  // to go back first.
  days->setCurrentIndex(0);
  window->findChild<QAbstractButton*>(QStringLiteral("按钮导出"))->click();
  const std::string csv = dir_.Read("stats.csv");
  EXPECT_EQ(csv, StatisticsCsv(window->Statistics(), 7));
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  // The sum row follows a CRLF and carries the total of all twelve sites: 1 + 2 + ... + 12 = 78.
  EXPECT_NE(csv.find("\r\n合计,78,"), std::string::npos);
}

TEST_F(PublishStatisticsWindowTest, ChartShowsTenSitesAndTheRestInBothKinds) {
  PublishStatisticsWindow* window = OpenAndWait();
  const std::vector<PostsSeries> series = BusiestSites(window->Statistics(), 7);
  // Sites s3 to s12 keep a series of their own, and the remaining two are merged into the last
  // one, whose total is 1 + 2 = 3.
  ASSERT_EQ(series.size(), 11u);
  EXPECT_EQ(GbToUtf8(series.back().label), "其它");
  EXPECT_EQ(series.back().total, 3);
  auto* kind = window->findChild<QComboBox*>(QStringLiteral("组合框图表"));
  auto* view = window->findChild<QChartView*>(QStringLiteral("图表"));
  EXPECT_EQ(view->chart()->series().size(), 1);  // one stacked bar series of 11 sets
  kind->setCurrentIndex(1);
  EXPECT_EQ(view->chart()->series().size(), 11);  // a line per series
}

// The count axis steps by whole numbers (1, 2, 5, 10, 20, ...), so no tick
// reads as a repeated "0" or a rounded-down count.
TEST_F(PublishStatisticsWindowTest, CountAxisStepsByWholeNumbers) {
  struct Case {
    const char* what;
    bool records;
    int kind;  // stacked bars, lines
    qreal top;
    int ticks;
  };
  // The step is the top divided by the gaps between ticks: 80 / 4 = 20 for the stacked day of 78,
  // 15 / 3 = 5 for the single site with 12, and 1 / 1 = 1 for an empty chart. The case without
  // records must stay last, because it removes the files the others need.
  const Case cases[] = {
      {"bars, 78 posts on the busiest day", true, 0, 80, 5},
      {"lines, 12 posts of the busiest site", true, 1, 15, 4},
      {"nothing published", false, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.records) {
      std::filesystem::remove_all(dir_.OsFile("发布记录"));
      std::filesystem::create_directories(dir_.OsFile("发布记录"));
    }
    // Each case opens a window of its own, so the figures come from the folder as it stands now.
    // On the first pass there is nothing to delete.
    delete Ui().FindWindow(Gb("发布统计窗口"));
    PublishStatisticsWindow* window = OpenAndWait();
    window->findChild<QComboBox*>(QStringLiteral("组合框图表"))->setCurrentIndex(c.kind);
    const auto axes = window->findChild<QChartView*>(QStringLiteral("图表"))->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto* axis = qobject_cast<QValueAxis*>(axes[0]);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->min(), 0);
    EXPECT_EQ(axis->max(), c.top);
    EXPECT_EQ(axis->tickCount(), c.ticks);
  }
}

}  // namespace
}  // namespace pm
