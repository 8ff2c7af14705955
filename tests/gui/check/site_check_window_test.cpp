// The site check from the batch tool window: the sites of the scope, the
// table (sorting, double-click, export) and a window that stays responsive.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>

#include "batch/batch_test_support.h"
#include "config/config_store.h"
#include "gui/batch/batch_tool_window.h"
#include "gui/check/site_check_window.h"
#include "platform/charset.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

using test::FakeTwcms;
using ui::Ui;

// Counts only the POST requests to the login route; requests with another method to the same route
// are left out, so the result is the number of login attempts.
int LoginPosts(const FakeTwcms& site) {
  int posts = 0;
  for (const test::FakeRequest& r : site.RequestsTo("index-login")) posts += r.method == "POST" ? 1 : 0;
  return posts;
}

// Sets up three fake sites so that each scope selects a different set: the selected site is index
// 1, the ticked ones are 0 and 2, and all are 0 to 2. Site 2 gets a wrong password and supplies
// the failing row. TearDown deletes the windows before the members, so the site list and the fakes
// outlive them.
class SiteCheckWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.Open(dir_.GbFile("Tovrik·Pressmill.ini")));
    for (int i = 0; i < 3; ++i) {
      test::FakeTwcmsOptions options;
      options.cookiePrefix = "s" + std::to_string(i) + "_";
      fakes_.push_back(std::make_unique<FakeTwcms>(options));
      fakes_.back()->AddCategory("News");
      fakes_.back()->Start();
      sites_.Add(*fakes_.back(), /*ticked=*/i != 1, i == 2 ? "wrong" : "");
    }
    sites_.selected = 1;
  }
  void TearDown() override {
    delete Ui().FindWindow(Gb("检测站点窗口"));
    delete Ui().FindWindow(Gb(ui::names::kBatchWindow));
  }
  // Clicks "检测站点" with `radio` chosen and waits for the check's end,
  // processing events as the window's thread does.
  SiteCheckWindow* CheckWith(const char* radio) {
    OpenBatchTools(&owner_, sites_, dir_.Path(), store_);
    Ui().SetChecked(Gb(ui::names::kBatchWindow), Gb(radio), true);
    // Requests are cleared after the tools are open and just before the click, so the login counts
    // belong to this check alone, even when one test calls CheckWith several times.
    for (auto& fake : fakes_) fake->ClearRequests();
    Ui().FindWindow(Gb(ui::names::kBatchWindow))->findChild<QAbstractButton*>(QStringLiteral("按钮检测站点"))->click();
    auto* window = qobject_cast<SiteCheckWindow*>(Ui().FindWindow(Gb("检测站点窗口")));
    // Google Test's fatal assertions need a function returning void, so this helper uses EXPECT
    // and returns null; callers have to ASSERT on the result before using it.
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    QElapsedTimer clock;
    clock.start();
    // The check reports back through this thread's events, so sleeping alone would not let it
    // finish. The loop gives up after 20 seconds, and the EXPECT below then records the failure
    // instead of hanging the run.
    while (window->Running() && clock.elapsed() < 20000) {
      QApplication::processEvents();
      QThread::msleep(5);
    }
    EXPECT_FALSE(window->Running());
    return window;
  }
  QTableWidget* Table(SiteCheckWindow* window) { return window->findChild<QTableWidget*>(QStringLiteral("列表框检测结果")); }
  // The row is the displayed one, so the same index can name another site after a sort. The item
  // is used unchecked, so the cell has to exist.
  std::string Cell(SiteCheckWindow* window, int row, int column) {
    return Table(window)->item(row, column)->text().toStdString();
  }

  test::ScopedScriptedInteractions scripted_;
  test::TempProgramDir dir_;
  ConfigStore store_;
  QWidget owner_;
  test::MemorySites sites_;
  std::vector<std::unique_ptr<FakeTwcms>> fakes_;
};

TEST_F(SiteCheckWindowTest, EachScopeChecksItsSitesOnceWithOneLoginPostEach) {
  struct Case {
    const char* radio;
    std::vector<int> rows;  // checked rows
  };
  for (const Case& c : {Case{"单选框选定", {1}}, Case{"单选框勾选", {0, 2}}, Case{"单选框全部", {0, 1, 2}}}) {
    SCOPED_TRACE(c.radio);
    SiteCheckWindow* window = CheckWith(c.radio);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Results().size(), c.rows.size());
    for (int row = 0; row < 3; ++row) {
      // Every fake is checked, not only those in scope: one POST for a site in the scope, none for
      // the others. This catches both repeated logins and a scope that reaches too far.
      const bool checked = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
      EXPECT_EQ(LoginPosts(*fakes_[static_cast<std::size_t>(row)]), checked ? 1 : 0) << row;
    }
    EXPECT_TRUE(fakes_[0]->Articles().empty());
  }
}

TEST_F(SiteCheckWindowTest, TableSortsByAnyColumnSelectsOnDoubleClickAndExportsCsv) {
  SiteCheckWindow* window = CheckWith("单选框全部");
  ASSERT_NE(window, nullptr);
  QTableWidget* table = Table(window);
  ASSERT_EQ(table->rowCount(), 3);
  // The worst first once the check is done; column 1 is the state, 2 the site.
  EXPECT_EQ(Cell(window, 0, 1), "失败");
  EXPECT_NE(Cell(window, 0, 3).find("登录被拒绝"), std::string::npos);
  EXPECT_FALSE(table->item(0, 1)->icon().isNull());
  table->sortByColumn(0, Qt::AscendingOrder);  // 序号: numbers, not text
  EXPECT_EQ(Cell(window, 0, 0), "1");
  EXPECT_EQ(Cell(window, 2, 0), "3");
  // Ascending order by state puts the failure last, so the refused site is now in row 2, the row
  // that the double-click below uses.
  table->sortByColumn(1, Qt::AscendingOrder);
  EXPECT_EQ(Cell(window, 2, 1), "失败");

  // A double-click shows the row's site in the main window.
  sites_.shown.clear();
  // The signal is emitted directly, so no mouse position is needed. The handler has to turn the
  // displayed row into the site's index in the list, which counts from zero.
  emit table->cellDoubleClicked(2, 2);
  ASSERT_EQ(sites_.shown.size(), 1u);
  EXPECT_EQ(sites_.shown[0], 2);  // the refused site is the third of the list

  const Text path = dir_.GbFile("check.csv");
  // The path is queued before the click because the save dialog is answered while click() runs,
  // and the file is read right after it.
  scripted_->QueueSaveFile(path);
  window->findChild<QAbstractButton*>(QStringLiteral("按钮导出"))->click();
  const std::string csv = dir_.Read("check.csv");
  ASSERT_GE(csv.size(), 3u);
  EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  // The header runs from byte 3, behind the UTF-8 byte order mark, to the first CRLF; find()
  // counts from the start of the file, hence the subtraction of 3.
  EXPECT_EQ(csv.substr(3, csv.find("\r\n") - 3), "序号,状态,站点,原因,首字节(毫秒),证书剩余(天),登录,文章数,用时(毫秒),检测时间");
  // Four line feeds are the header and three site rows, so the last row is terminated too and no
  // cell contains a line break.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
  EXPECT_EQ(csv, window->TableCsv());
}

TEST_F(SiteCheckWindowTest, NoSiteInScopeSaysSoAndOpensNothing) {
  // With no selected site, the scope 单选框选定 is empty although three sites are in the list. The
  // click must then end in a message before a result window is created.
  sites_.selected = -1;
  OpenBatchTools(&owner_, sites_, dir_.Path(), store_);
  Ui().SetChecked(Gb(ui::names::kBatchWindow), Gb("单选框选定"), true);
  Ui().FindWindow(Gb(ui::names::kBatchWindow))->findChild<QAbstractButton*>(QStringLiteral("按钮检测站点"))->click();
  EXPECT_EQ(Ui().FindWindow(Gb("检测站点窗口")), nullptr);
  EXPECT_NE(GbToUtf8(scripted_->LastMessage()).find("没有要检测的站点"), std::string::npos);
}

}  // namespace
}  // namespace pm
