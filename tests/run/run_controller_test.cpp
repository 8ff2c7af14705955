// A run without any window: the controller only needs the site list, the
// program directory and the facade's empty readings (independent mode, one
// site at a time); a second call stops it.
#include "run/run_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "platform/charset.h"
#include "platform/filesystem.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

TEST(HeadlessRunTest, RunsWithoutWindowsAndASecondCallStopsIt) {
  test::TempProgramDir dir;
  test::FakeTwcms fake;
  const int category = fake.AddCategory("News");
  fake.Start();
  fake.SetFault("article-add-ajax-1", test::FakeFault::Slow(std::chrono::milliseconds(20)));
  std::filesystem::create_directories(dir.OsFile("articles"));
  for (int i = 0; i < 40; ++i) dir.Write("articles/a" + std::to_string(i) + ".txt", "an article body");
  SiteList sites;
  SiteConfig site;
  site.enabled = true;
  site.domain = fake.Domain();
  site.userName = "admin";
  site.password = "admin888";
  site.adminDirectory = "admin";
  site.articleDirectory = dir.GbFile("articles");
  site.chosenCategoryIds = std::to_string(category);
  sites.Append(site);

  int hooks = 0;
  RunController run(sites, dir.Path(), RunHooks{[&] { ++hooks; }, [&] { ++hooks; }});
  std::vector<RunPhase> phases;
  run.AddPhaseListener([&](RunPhase phase) { phases.push_back(phase); });
  bool underWayDuring = false;
  QTimer::singleShot(300, [&] {
    underWayDuring = run.RunUnderWay();
    run.StartOrStopRun(false);
    run.StartOrStopRun(false);  // a second stop while stopping changes nothing
  });
  run.StartOrStopRun(false);
  EXPECT_TRUE(underWayDuring);
  EXPECT_FALSE(run.RunUnderWay());
  EXPECT_EQ(phases, (std::vector<RunPhase>{RunPhase::Running, RunPhase::Stopping, RunPhase::Completing, RunPhase::Idle}));
  EXPECT_TRUE(run.state().stop.load());
  const std::size_t published = fake.Articles().size();
  EXPECT_GT(published, 0u);
  EXPECT_LT(published, 40u);
  EXPECT_EQ(run.state().publishedTotal.load(), static_cast<int>(published));
  EXPECT_EQ(hooks, 0);  // no shutdown asked for
  std::string log;
  ASSERT_TRUE(fs::ReadFile(run.log().LogFilePath(), log));
  EXPECT_NE(GbToUtf8(log).find("已强制全部停止更新"), std::string::npos);
  EXPECT_NE(GbToUtf8(log).find("总更新了 " + std::to_string(published) + " 篇文章"), std::string::npos);
}

}  // namespace
}  // namespace pm
