// The run's progress as the window shows it: totals, the status line and each
// site's state, from snapshots of the sites' progress records.
#include "run/run_progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/charset.h"

namespace pm {
namespace {

using Phase = RunProgressPhase;
using S = SiteStage;

// The default plan of -1 means that no plan is known yet, the same value SiteProgress gives after
// a Reset. It differs from a plan of 0 posts, so cases that leave it out describe a site whose
// article list has not been counted.
SiteProgressView Site(S stage, int published = 0, int failed = 0, int planned = -1, TextList reasons = {}) {
  return SiteProgressView{stage, published, failed, planned, std::move(reasons)};
}

// Sites in stage Out are left out of the sums. The "+" after the planned total shows that a site
// still to be worked has no plan yet. It goes away once such a site has failed or the run is over:
// the stopped run says 5, not 5+, though one site never got beyond Waiting.
TEST(RunProgress, StatusLineTellsArticlesSitesFailuresAndTimes) {
  struct Case {
    const char* what;
    RunProgressSnapshot snapshot;
    std::string line;
  };
  // The time left is the elapsed time scaled by the share still open. In the stopping case the two
  // failed sites count 1 each and the publishing one (3 + 2) / 10 = 0.5, so 2.5 of 3 is done. That
  // leaves a fifth of the 3725 s already spent, 745 s, shown as 12:25. Failed posts add up over
  // all three sites: 0 + 2 + 5 = 7.
  const std::vector<Case> cases = {
      {"nothing ticked", {Phase::Running, false, 0, {Site(S::Out)}},
       "正在发布：文章 0 / 0 篇，站点 0 / 0 个结束，失败 0 篇，用时 0:00"},
      {"sites still logging in plan more than the sum says",
       {Phase::Running, false, 5'400, {Site(S::Publishing, 2, 0, 10), Site(S::LoggingIn), Site(S::Waiting)}},
       "正在发布：文章 2 / 10+ 篇，站点 0 / 3 个结束，失败 0 篇，用时 0:05"},
      // Shares: 1 + 0.5 of 2 sites = 0.75 in 60 s: 20 s left.
      {"an estimate once a few posts went out",
       {Phase::Running, false, 60'000, {Site(S::Finished, 4, 0, 4), Site(S::Publishing, 1, 1, 4), Site(S::Out)}},
       "正在发布：文章 5 / 8 篇，站点 1 / 2 个结束，失败 1 篇，用时 1:00，预计剩余 0:20"},
      {"failed sites are counted beside the failed posts",
       {Phase::Stopping, false, 3'725'000,
        {Site(S::Failed, 0, 0, -1, {Gb("登录失败")}), Site(S::Publishing, 3, 2, 10), Site(S::Failed, 1, 5, 6)}},
       "正在停止：文章 4 / 16 篇，站点 2 / 3 个结束，失败 7 篇、2 个站点，用时 1:02:05，预计剩余 12:25"},
      {"an ended run has no time left and no open plan",
       {Phase::Ended, false, 90'000, {Site(S::Finished, 6, 0, 6), Site(S::Failed, 0, 0, -1, {Gb("x")})}},
       "已结束：文章 6 / 6 篇，站点 2 / 2 个结束，失败 0 篇、1 个站点，用时 1:30"},
      {"a stopped run", {Phase::Stopped, false, 1'000, {Site(S::Stopped, 1, 0, 5), Site(S::Waiting)}},
       "已停止：文章 1 / 5 篇，站点 1 / 2 个结束，失败 0 篇，用时 0:01"},
      {"a preview", {Phase::Running, true, 0, {Site(S::Publishing, 1, 0, 3)}},
       "正在预览：预览 1 / 3 篇，站点 0 / 1 个结束，失败 0 篇，用时 0:00"},
      {"an ended preview", {Phase::Ended, true, 0, {Site(S::Finished, 3, 0, 3)}},
       "预览结束：预览 3 / 3 篇，站点 1 / 1 个结束，失败 0 篇，用时 0:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbToUtf8(RunStatusText(c.snapshot)), c.line) << c.what;
}

// The fraction is the mean of the sites' shares. An ended site counts 1 whatever its outcome, a
// site without a usable plan counts 0, and one still publishing counts (published + failed) /
// planned, held at 0.99. With 9 posts on a plan of 4 beside a waiting site this gives 0.99 / 2 =
// 0.495.
TEST(RunProgress, FractionCountsEndedSitesWholeAndNeverReachesTheEndEarly) {
  struct Case {
    std::vector<SiteProgressView> sites;
    double fraction;
    bool estimate;
  };
  const std::vector<Case> cases = {
      {{}, 0, false},
      {{Site(S::Waiting), Site(S::LoggingIn)}, 0, false},
      // Every post of the plan settled, the site not ended yet: short of 1.
      {{Site(S::Publishing, 2, 1, 3)}, 0.99, true},
      // A quota below the posts made (a later pass listed fewer files).
      {{Site(S::Publishing, 9, 0, 4), Site(S::Waiting)}, 0.495, true},
      {{Site(S::Publishing, 2, 0, 0)}, 0, false},  // no plan: nothing to measure by
      {{Site(S::Failed), Site(S::Stopped, 1, 0, 9), Site(S::Finished, 2, 0, 2)}, 1, false},
      // Two posts are too few for a pace.
      {{Site(S::Publishing, 2, 0, 100)}, 0.02, false},
  };
  // All cases run with 10 s elapsed, well past the shortest time for an estimate, so the posts and
  // the fraction alone decide whether one is given. A fraction of 1 gives none, since nothing is
  // left to wait for.
  for (const Case& c : cases) {
    const RunProgressTotals t = TotalsOf({Phase::Running, false, 10'000, c.sites});
    EXPECT_DOUBLE_EQ(t.fraction, c.fraction) << c.sites.size();
    EXPECT_EQ(t.leftMs.has_value(), c.estimate) << c.sites.size();
  }
  // Nor is the first second or two, however many posts went out.
  EXPECT_FALSE(TotalsOf({Phase::Running, false, 2'999, {Site(S::Publishing, 20, 0, 100)}}).leftMs);
  // The limit itself counts: 3,000 ms is enough where 2,999 ms is not, with the same 20 posts of
  // 100.
  EXPECT_TRUE(TotalsOf({Phase::Running, false, 3'000, {Site(S::Publishing, 20, 0, 100)}}).leftMs);
}

// The stage alone does not settle the text. A waiting site reads differently once the run has
// ended, and a publishing site without a plan is still reading its article list. The count while
// publishing takes in only the published posts, so 3 published and 1 failed of 10 reads 3/10. A
// failed site lists its reasons one to a line, then its counts if it made any posts, and has a
// fallback text when no reason was given.
TEST(RunProgress, SiteStateTexts) {
  struct Case {
    SiteProgressView site;
    bool dryRun, ended;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Site(S::Out), false, false, ""},
      {Site(S::Waiting), false, false, "等待开始"},
      {Site(S::Waiting), false, true, "未开始"},
      {Site(S::LoggingIn), false, false, "正在登录"},
      {Site(S::Publishing), false, false, "正在读取文章列表"},
      {Site(S::Publishing, 3, 1, 10), false, false, "正在发布 3/10"},
      {Site(S::Publishing, 3, 0, 10), true, false, "正在预览 3/10"},
      {Site(S::Finished, 10, 0, 10), false, true, "已完成，发布 10 篇"},
      {Site(S::Finished, 3, 0, 3), true, true, "已完成，预览 3 篇"},
      {Site(S::Stopped, 4, 2, 10), false, true, "已停止，发布 4 篇，失败 2 篇"},
      {Site(S::Failed, 0, 0, -1, {Gb("网站拒绝了登录：帐号或密码不正确")}), false, true,
       "失败：网站拒绝了登录：帐号或密码不正确"},
      {Site(S::Failed, 2, 2, 4, {Gb("更新失败：甲[分类:1]"), Gb("更新失败：乙[分类:1]")}), false, true,
       "失败：更新失败：甲[分类:1]\n更新失败：乙[分类:1]\n发布 2 篇，失败 2 篇"},
      {Site(S::Failed), false, true, "失败：未完成"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbToUtf8(SiteStageText(c.site, c.dryRun, c.ended)), c.text) << c.text;
}

// Milliseconds are cut to whole seconds, not rounded: 725,900 ms is 725 s, so 12:05. Negative
// times show as zero, the hours appear only when there are some, and they are not folded into
// days, so 360,000 s reads 100:00:00.
TEST(RunProgress, ClockText) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {-5, "0:00"}, {999, "0:00"}, {7'000, "0:07"}, {725'900, "12:05"}, {3'723'000, "1:02:03"}, {360'000'000, "100:00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(ClockText(ms), text) << ms;
}

TEST(RunProgress, RecordKeepsTheHighestPlanAndHandsOverTheReasons) {
  SiteProgress progress;
  EXPECT_EQ(progress.Stage(), S::Out);
  progress.Reset(true);
  EXPECT_EQ(progress.Stage(), S::Waiting);
  progress.SetPlanned(10);
  progress.SetPlanned(4);  // a later pass lists fewer files
  EXPECT_EQ(progress.Planned(), 10);
  // Posts counted on another thread while this one reads.
  std::thread poster([&progress] {
    // Every fourth post, starting with the first, counts as failed: 250 of the 1000, which leaves
    // 750 published.
    for (int i = 0; i < 1000; ++i) progress.CountPost(i % 4 != 0);
    // The stage set here is what lets the reading loop below finish, so this call has to come
    // after the last counted post.
    progress.End(S::Failed, {Gb("登录失败")});
  });
  while (progress.Stage() != S::Failed) (void)progress.Published();
  poster.join();
  EXPECT_EQ(progress.Published(), 750);
  EXPECT_EQ(progress.Failed(), 250);
  EXPECT_EQ(progress.Reasons(), TextList{Gb("登录失败")});
  // The same record serves run after run, so a reset has to clear the plan and the reasons too.
  // Otherwise the old plan of 10 would outlive any lower one, as only the highest is kept.
  progress.Reset(false);
  EXPECT_EQ(progress.Stage(), S::Out);
  EXPECT_EQ(progress.Planned(), -1);
  EXPECT_TRUE(progress.Reasons().empty());
}

}  // namespace
}  // namespace pm
