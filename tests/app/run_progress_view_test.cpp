// The main window's view of a run over fake sites: the status strip and each
// site row's state, while the run goes and once it has ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/run_test_support.h"

namespace pm::test {
namespace {

using ui::Ui;

QListWidget* SiteRows() { return Ui().FindWindow(RunHarness::W())->findChild<QListWidget*>(QStringLiteral("列表框")); }
std::string StatusLine() {
  return Ui().FindWindow(RunHarness::W())->findChild<QLabel*>(QStringLiteral("运行状态"))->text().toStdString();
}
int BarValue() {
  return Ui().FindWindow(RunHarness::W())->findChild<QProgressBar*>(QStringLiteral("运行进度"))->value();
}
std::string ToolTip(int row) { return SiteRows()->item(row)->toolTip().toStdString(); }
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// What a repeating timer saw of the window while the run went.
struct Sightings {
  std::vector<std::string> lines;
  std::vector<std::string> tips;  // of one row
};
void Watch(QTimer& timer, Sightings& seen, int row) {
  QObject::connect(&timer, &QTimer::timeout, [&seen, row] {
    seen.lines.push_back(StatusLine());
    seen.tips.push_back(ToolTip(row));
  });
  timer.start(15);
}

TEST(RunProgressView, StripAndRowsFollowTheRunAndKeepItsEnd) {
  const std::string refused = "{\"err\":1, \"msg\":\"亲，您没有选择分类哦！\", \"name\":\"\"}";
  for (bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "independent");
    RunHarness run;
    run.Synchronous(synchronous);
    const int good = run.AddSite({.files = 6});
    const int wrongPassword = run.AddSite({.files = 3});
    const int refusing = run.AddSite({.files = 3});
    const int unticked = run.AddSite({.files = 2, .enabled = false});
    run.Fake(good).SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(60)));
    run.Fake(refusing).SetFault("article-add-ajax-1", FakeFault::Answer(refused), 1);
    run.Site(wrongPassword).password = "wrong";
    const std::string labelGood = run.Label(good);

    QTimer watcher;
    Sightings seen;
    Watch(watcher, seen, good - 1);
    run.Run();
    watcher.stop();

    // Mid-run: the strip said how far the run was, the row how far its site.
    bool lineSeen = false, rowSeen = false;
    for (const std::string& line : seen.lines) lineSeen |= StartsWith(line, "正在发布：文章 ");
    for (const std::string& tip : seen.tips)
      for (int n = 0; n < 6; ++n) rowSeen |= tip == labelGood + "\n正在发布 " + std::to_string(n) + "/6";
    EXPECT_TRUE(lineSeen);
    EXPECT_TRUE(rowSeen);

    // The end: 6 + 2 out of the 9 listed, the refusing site and the one that
    // could not log in failed.
    EXPECT_TRUE(StartsWith(StatusLine(), "已结束：文章 8 / 9 篇，站点 3 / 3 个结束，失败 1 篇、2 个站点，用时 "))
        << StatusLine();
    EXPECT_EQ(StatusLine().find("预计剩余"), std::string::npos);
    EXPECT_EQ(BarValue(), 1000);
    EXPECT_EQ(ToolTip(good - 1), labelGood + "\n已完成，发布 6 篇");
    EXPECT_EQ(ToolTip(wrongPassword - 1), run.Label(wrongPassword) +
                                              "\n失败：网站拒绝了登录：啊哦，帐号或密码不正确！ "
                                              "不再重试（网站会锁定登录失败过多的地址），将被忽略更新！");
    const std::string tip = ToolTip(refusing - 1);
    EXPECT_TRUE(StartsWith(tip, run.Label(refusing) + "\n失败：更新失败：")) << tip;
    EXPECT_TRUE(tip.ends_with("\n发布 2 篇，失败 1 篇")) << tip;
    EXPECT_TRUE(ToolTip(unticked - 1).empty());
    EXPECT_TRUE(SiteRows()->item(unticked - 1)->icon().isNull());
    for (int p : {good, wrongPassword, refusing}) {
      EXPECT_FALSE(SiteRows()->item(p - 1)->icon().isNull()) << p;
      // The row's text is still the site's label.
      EXPECT_EQ(SiteRows()->item(p - 1)->text().toStdString(), run.Label(p));
    }

    // A changed list drops the states: they belong to the rows as they were.
    run.AddSite({.files = 1});
    for (int row = 0; row < SiteRows()->count(); ++row) {
      EXPECT_TRUE(ToolTip(row).empty()) << row;
      EXPECT_TRUE(SiteRows()->item(row)->icon().isNull()) << row;
    }
  }
}

TEST(RunProgressView, StopLeavesStoppedAndUnstartedSites) {
  RunHarness run;
  run.SetText("编辑框同时站点数", "1");
  const int first = run.AddSite({.files = 40});
  const int second = run.AddSite({.files = 5});
  run.Fake(first).SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(20)));
  std::string stopping;
  QTimer::singleShot(400, [&stopping] {
    Ui().FindWindow(RunHarness::W())->findChild<QPushButton*>(QStringLiteral("按钮开始更新"))->click();
    stopping = StatusLine();
  });
  run.Run();
  EXPECT_TRUE(StartsWith(stopping, "正在停止：")) << stopping;
  const int published = static_cast<int>(run.Fake(first).Articles().size());
  EXPECT_TRUE(StartsWith(StatusLine(), "已停止：文章 " + std::to_string(published) + " / 40 篇，站点 1 / 2 个结束，"))
      << StatusLine();
  EXPECT_EQ(ToolTip(first - 1), run.Label(first) + "\n已停止，发布 " + std::to_string(published) + " 篇");
  EXPECT_EQ(ToolTip(second - 1), run.Label(second) + "\n未开始");

  // The next run starts from a clean strip and rows.
  run.Fake(first).ClearFaults();
  run.Run();
  EXPECT_TRUE(StartsWith(StatusLine(), "已结束：文章 45 / 45 篇，站点 2 / 2 个结束，失败 0 篇，用时 "))
      << StatusLine();
  EXPECT_EQ(ToolTip(second - 1), run.Label(second) + "\n已完成，发布 5 篇");
}

}  // namespace
}  // namespace pm::test
