// The run shows what it must (rows greyed, the log window, its closing
// message) through its view alone: no window is built here, a recording
// view stands in for the main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "run/run_controller.h"
#include "run/run_view.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

// What a run shows goes through its view alone: a recording one sees the
// unticked site greyed at the start, the ticked one greyed when it ends, both
// ungreyed before the summary, the log shown, and the closing message.
class RecordingView final : public RunView {
 public:
  void SetSiteGreyed(int position, bool greyed) override {
    events.push_back((greyed ? "grey " : "ungrey ") + std::to_string(position));
    greyed_[position] = greyed;
  }
  bool SiteGreyed(int position) const override {
    auto it = greyed_.find(position);
    return it != greyed_.end() && it->second;
  }
  int SelectedSite() const override { return selected; }
  void DisableStopSelected() override { ++stopSelectedDisabled; }
  void ShowLog() override { events.push_back("show log"); }
  void CloseLog() override { events.push_back("close log"); }
  void ShowEndMessage(const Text& message) override { events.push_back("message " + GbToUtf8(message)); }

  std::vector<std::string> events;
  int selected = 0;
  int stopSelectedDisabled = 0;

 private:
  std::map<int, bool> greyed_;
};

TEST(RunViewTest, TheRunShowsItsRowsLogAndEndThroughItsView) {
  test::TempProgramDir dir;
  test::FakeTwcms fake;
  const int category = fake.AddCategory("News");
  fake.Start();
  std::filesystem::create_directories(dir.OsFile("articles"));
  for (int i = 0; i < 2; ++i) dir.Write("articles/a" + std::to_string(i) + ".txt", "an article body");
  SiteList sites;
  SiteConfig site;
  site.domain = fake.Domain();
  site.userName = "admin";
  site.password = "admin888";
  site.adminDirectory = "admin";
  site.articleDirectory = dir.GbFile("articles");
  site.chosenCategoryIds = std::to_string(category);
  site.enabled = false;
  sites.Append(site);
  site.enabled = true;
  sites.Append(site);

  RecordingView view;
  RunController run(sites, dir.Path());
  run.SetView(view);
  for (const bool scheduled : {false, true}) {
    SCOPED_TRACE(scheduled ? "scheduled" : "by hand");
    view.events.clear();
    run.StartOrStopRun(scheduled);
    QCoreApplication::processEvents();
    ASSERT_EQ(fake.Articles().size(), scheduled ? 4u : 2u);
    ASSERT_EQ(view.events.size(), 6u);
    EXPECT_EQ(view.events[0], "show log");
    EXPECT_EQ(view.events[1], "grey 1");
    EXPECT_EQ(view.events[2], "grey 2");
    EXPECT_EQ(view.events[3], "ungrey 1");
    EXPECT_EQ(view.events[4], "ungrey 2");
    // A scheduled run closes the log it opened; one started by hand says how it went.
    if (scheduled) {
      EXPECT_EQ(view.events[5], "close log");
    } else {
      EXPECT_EQ(view.events[5].rfind("message 更新完成！总更新了 2 篇文章，更新耗费 ", 0), 0u) << view.events[5];
    }
  }
  EXPECT_EQ(view.stopSelectedDisabled, 2);  // once per ended site

  // The stop-selected button with no site selected only turns itself off.
  run.StopSelectedSite();
  EXPECT_EQ(view.stopSelectedDisabled, 3);
}

}  // namespace
}  // namespace pm
