// The run summary beside the log file: what a normal, a stopped and a
// refused run leave in it, and that it says "running" while the run goes.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

#include "app/run_test_support.h"
#include "run/run_summary.h"

namespace pm::test {
namespace {

using ui::Ui;

// Finds the summary through the log's current path, so the log must already have one. A file that
// is absent or is not valid JSON gives an empty object, not an error.
QJsonObject ReadSummary(RunHarness& run) {
  const std::string bytes = [&] {
    std::ifstream in(fs::NativePath(RunSummaryPath(run.controller().log().LogFilePath())), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
}

// Returns the first entry whose label matches, or an empty object. Reading a number from an empty
// object gives 0, so a check for 0 alone does not prove that the site was listed.
QJsonObject SiteOf(const QJsonObject& summary, const std::string& label) {
  for (const QJsonValue& site : summary.value("sites").toArray())
    if (site.toObject().value("label").toString().toStdString() == label) return site.toObject();
  return {};
}

TEST(RunSummaryTest, ARunThatEndsCountsEveryTickedSiteAndSaysWhyOnesFellShort) {
  for (bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "independent");
    RunHarness run;
    run.Synchronous(synchronous);
    const int good = run.AddSite({.files = 3});
    SiteSetup wrong{.files = 2};
    const int refused = run.AddSite(wrong);
    run.Site(refused).password = "wrong";
    const int noCategory = run.AddSite({.files = 2});
    run.Site(noCategory).chosenCategoryIds = "99";
    const int unticked = run.AddSite({.files = 1, .enabled = false});
    run.Run();

    const QJsonObject summary = ReadSummary(run);
    ASSERT_FALSE(summary.isEmpty());
    EXPECT_EQ(summary.value("state").toString(), "finished");
    EXPECT_EQ(summary.value("mode").toString(), synchronous ? "synchronous" : "independent");
    EXPECT_EQ(summary.value("trigger").toString(), "button");
    EXPECT_FALSE(summary.value("end").isNull());
    const std::string logName = GbToUtf8(fs::FileNameOf(run.controller().log().LogFilePath()));
    EXPECT_EQ(summary.value("log").toString().toStdString(), logName);
    EXPECT_EQ(summary.value("start").toString().toStdString().size(), 19u);
    EXPECT_EQ(summary.value("sites").toArray().size(), 3);  // the unticked site is not part of the run
    EXPECT_TRUE(SiteOf(summary, run.Label(unticked)).isEmpty());
    // Only the first site's 3 files count: the refused login and the missing category add nothing.
    EXPECT_EQ(summary.value("published").toInt(), 3);

    const QJsonObject a = SiteOf(summary, run.Label(good));
    EXPECT_EQ(a.value("planned").toInt(), 3);
    EXPECT_EQ(a.value("posted").toInt(), 3);
    EXPECT_EQ(a.value("failed").toInt(), 0);
    EXPECT_TRUE(a.value("failures").toArray().isEmpty());
    EXPECT_EQ(a.value("log").toString().toStdString(), logName);

    const QJsonObject b = SiteOf(summary, run.Label(refused));
    EXPECT_EQ(b.value("posted").toInt(), 0);
    // Stops the test here if the list is empty, because the next line reads element 0.
    ASSERT_FALSE(b.value("failures").toArray().isEmpty());
    EXPECT_NE(b.value("failures").toArray()[0].toString().indexOf("登录"), -1);

    const QJsonObject c = SiteOf(summary, run.Label(noCategory));
    EXPECT_EQ(c.value("posted").toInt(), 0);
    EXPECT_GE(c.value("failed").toInt(), 1);
    // The run's total equals this one site's count, so the refused login adds no failed posts even
    // though it leaves a failure text.
    EXPECT_EQ(summary.value("failed").toInt(), c.value("failed").toInt());
    ASSERT_FALSE(c.value("failures").toArray().isEmpty());
    EXPECT_TRUE(c.value("failures").toArray()[0].toString().startsWith("更新失败："));
  }
}

TEST(RunSummaryTest, ARunSaysRunningWhileItGoesAndStoppedWhenStopped) {
  RunHarness run;
  const int a = run.AddSite({.files = 40});
  // At 20 ms a post, 40 posts need about 800 ms, so the press at 300 ms lands while articles are
  // still left.
  run.Fake(a).SetFault("article-add-ajax-1", FakeFault::Slow(std::chrono::milliseconds(20)));
  QJsonObject during;
  // Armed before Run(), whose event processing lets it fire. The summary is read before the click,
  // so it shows the state from before the stop.
  QTimer::singleShot(300, [&] {
    during = ReadSummary(run);
    Ui().FindWindow(RunHarness::W())->findChild<QPushButton*>(QStringLiteral("按钮开始更新"))->click();
  });
  run.Run();
  EXPECT_EQ(during.value("state").toString(), "running");
  // Qt tells a JSON null from an absent key, so this holds only if "end" is already written, as
  // null.
  EXPECT_TRUE(during.value("end").isNull());
  EXPECT_EQ(during.value("sites").toArray().size(), 1);

  const QJsonObject after = ReadSummary(run);
  EXPECT_EQ(after.value("state").toString(), "stopped");
  EXPECT_FALSE(after.value("end").isNull());
  // Where the stop lands varies, so the expected count comes from what the fake site received.
  const int posted = static_cast<int>(run.Fake(a).Articles().size());
  EXPECT_LT(posted, 40);
  EXPECT_EQ(SiteOf(after, run.Label(a)).value("posted").toInt(), posted);
}

}  // namespace
}  // namespace pm::test
