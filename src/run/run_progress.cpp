/*
 * Carries a site's stage and counts from the code that publishes to the code that displays them,
 * and turns a snapshot into totals and Chinese status texts. SiteProgress is the shared part:
 * atomics for the numbers, a mutex for the reasons, and the stage stored last so that it announces
 * what was written before it. The functions after it work on plain snapshot values without
 * locking; the status line gets its numbers from TotalsOf, while a site row's text is made
 * straight from that site's view.
 */
#include "run/run_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace pm {

void SiteProgress::Reset(bool takesPart) {
  published_.store(0, std::memory_order_relaxed);
  failed_.store(0, std::memory_order_relaxed);
  planned_.store(-1, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    reasons_.clear();
  }
  // Stored last with release order: a reader that loads this stage through Stage() also sees the
  // counts and reasons already cleared.
  SetStage(takesPart ? SiteStage::Waiting : SiteStage::Out);
}

void SiteProgress::SetPlanned(int planned) {
  int current = planned_.load(std::memory_order_relaxed);
  // A failed exchange reloads `current`, so the loop ends once the value is stored or another
  // thread has stored one at least as high. The first listing replaces -1 even with 0; 10 followed
  // by 4 stays 10.
  while (planned > current && !planned_.compare_exchange_weak(current, planned, std::memory_order_relaxed)) {
  }
}

// Relaxed increments lose no post, but a reader may catch the two counters at slightly different
// moments.
void SiteProgress::CountPost(bool published) {
  (published ? published_ : failed_).fetch_add(1, std::memory_order_relaxed);
}

void SiteProgress::End(SiteStage stage, TextList reasons) {
  {
    std::lock_guard lock(mutex_);
    // The reasons must be in place before the stage changes, or a reader could see Failed and find
    // no reasons yet.
    reasons_ = std::move(reasons);
  }
  SetStage(stage);
}

TextList SiteProgress::Reasons() const {
  std::lock_guard lock(mutex_);
  return reasons_;
}

namespace {

// Below this many settled posts, or this soon, the pace says too little
// for an estimate.
constexpr int kPostsBeforeEstimate = 3;
constexpr std::int64_t kMsBeforeEstimate = 3000;

bool Ended(SiteStage stage) {
  return stage == SiteStage::Finished || stage == SiteStage::Stopped || stage == SiteStage::Failed;
}

// How much of a site's share is done.
double ShareDone(const SiteProgressView& site) {
  // A failed site or one with nothing to post also counts as whole; otherwise the average could
  // not reach 1 when all sites have ended.
  if (Ended(site.stage)) return 1;
  // Both -1 (not listed) and 0 planned stop here, which also keeps the division below from
  // dividing by zero.
  if (site.stage != SiteStage::Publishing || site.planned <= 0) return 0;
  // Not all of it before the site says it has ended.
  return std::min(0.99, static_cast<double>(site.published + site.failed) / site.planned);
}

Text Number(std::int64_t n) { return std::to_string(n); }

}  // namespace

RunProgressTotals TotalsOf(const RunProgressSnapshot& snapshot) {
  RunProgressTotals totals;
  double shares = 0;
  for (const SiteProgressView& site : snapshot.sites) {
    if (site.stage == SiteStage::Out) continue;
    ++totals.sitesTicked;
    totals.sitesEnded += Ended(site.stage);
    totals.sitesFailed += site.stage == SiteStage::Failed;
    // The -1 of an unlisted site must stay out of the sum. A site that ended without listing adds
    // to neither figure.
    if (site.planned < 0) {
      totals.sitesUnlisted += !Ended(site.stage);
    } else {
      totals.planned += site.planned;
    }
    totals.published += site.published;
    totals.failed += site.failed;
    shares += ShareDone(site);
  }
  // Sites weigh the same whatever their number of articles: one ended and one at 5 of 10 give (1 +
  // 0.5) / 2 = 0.75. With no site in the run the fraction stays 0.
  if (totals.sitesTicked > 0) totals.fraction = shares / totals.sitesTicked;
  const bool going = snapshot.phase == RunProgressPhase::Running || snapshot.phase == RunProgressPhase::Stopping;
  if (going && totals.published + totals.failed >= kPostsBeforeEstimate &&
      snapshot.elapsedMs >= kMsBeforeEstimate && totals.fraction > 0 &&
      totals.fraction < 1) {
    // To the nearest second: the line shows whole seconds.
    const double left = static_cast<double>(snapshot.elapsedMs) * (1 - totals.fraction) / totals.fraction;
    // A quarter done after 60000 ms leaves 60000 * 0.75 / 0.25 = 180000 ms. The fraction above 0
    // required earlier keeps this division valid.
    totals.leftMs = std::llround(left / 1000) * 1000;
  }
  return totals;
}

Text ClockText(std::int64_t ms) {
  const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
  // 3723000 ms is 3723 s, which gives 1, 62 % 60 = 2 and 3, shown as "1:02:03"; minutes are padded
  // only behind an hour.
  const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  char text[48];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
  }
  return text;
}

Text RunStatusText(const RunProgressSnapshot& snapshot) {
  const RunProgressTotals t = TotalsOf(snapshot);
  static const Text kRunning = Gb("正在发布："), kPreviewing = Gb("正在预览："), kStopping = Gb("正在停止：");
  static const Text kEnded = Gb("已结束："), kPreviewEnded = Gb("预览结束："), kStopped = Gb("已停止：");
  static const Text kArticles = Gb("文章 "), kPreviewed = Gb("预览 "), kPieces = Gb(" 篇");
  static const Text kSites = Gb("，站点 "), kSitesEnded = Gb(" 个结束");
  static const Text kFailed = Gb("，失败 "), kFailedSites = Gb(" 个站点");
  static const Text kElapsed = Gb("，用时 "), kLeft = Gb("，预计剩余 ");
  Text line;
  switch (snapshot.phase) {
    case RunProgressPhase::Running: line = snapshot.dryRun ? kPreviewing : kRunning; break;
    case RunProgressPhase::Stopping: line = kStopping; break;
    case RunProgressPhase::Ended: line = snapshot.dryRun ? kPreviewEnded : kEnded; break;
    case RunProgressPhase::Stopped: line = kStopped; break;
  }
  // Sites that have not listed their files yet plan more than the sum says.
  line += (snapshot.dryRun ? kPreviewed : kArticles) + Number(t.published) + " / " + Number(t.planned) +
          (t.sitesUnlisted > 0 && (snapshot.phase == RunProgressPhase::Running ||
                                   snapshot.phase == RunProgressPhase::Stopping)
               ? "+"
               : "") +
          kPieces;
  line += kSites + Number(t.sitesEnded) + " / " + Number(t.sitesTicked) + kSitesEnded;
  line += kFailed + Number(t.failed) + kPieces;
  if (t.sitesFailed > 0) line += Gb("、") + Number(t.sitesFailed) + kFailedSites;
  line += kElapsed + ClockText(snapshot.elapsedMs);
  // Tests whether an estimate exists, not its value: one rounded down to 0 still shows as "0:00".
  if (t.leftMs) line += kLeft + ClockText(*t.leftMs);
  return line;
}

Text SiteStageText(const SiteProgressView& site, bool dryRun, bool runEnded) {
  static const Text kWaiting = Gb("等待开始"), kNotStarted = Gb("未开始"), kLoggingIn = Gb("正在登录");
  static const Text kPublishing = Gb("正在发布 "), kPreviewing = Gb("正在预览 "), kListing = Gb("正在读取文章列表");
  static const Text kFinished = Gb("已完成，"), kStopped = Gb("已停止，"), kPosted = Gb("发布 "),
                    kPreviewed = Gb("预览 "), kPieces = Gb(" 篇"), kFailedPosts = Gb("，失败 ");
  static const Text kFailed = Gb("失败："), kUnfinished = Gb("未完成");
  const Text counts = (dryRun ? kPreviewed : kPosted) + Number(site.published) + kPieces +
                      (site.failed > 0 ? kFailedPosts + Number(site.failed) + kPieces : Text());
  switch (site.stage) {
    case SiteStage::Out: return {};
    // A site still waiting when the run is over never got its turn, so the row must not promise a
    // start.
    case SiteStage::Waiting: return runEnded ? kNotStarted : kWaiting;
    case SiteStage::LoggingIn: return kLoggingIn;
    case SiteStage::Publishing:
      // Only -1 means the list is still being read; a site that listed nothing shows "0/0".
      if (site.planned < 0) return kListing;
      return (dryRun ? kPreviewing : kPublishing) + Number(site.published) + "/" + Number(site.planned);
    case SiteStage::Finished: return kFinished + counts;
    case SiteStage::Stopped: return kStopped + counts;
    case SiteStage::Failed: {
      Text text = kFailed;
      if (site.reasons.empty()) text += kUnfinished;
      // Reasons take one line each, the first right behind the prefix; the counts follow on a line
      // of their own if any post was tried.
      for (std::size_t i = 0; i < site.reasons.size(); ++i) text += (i > 0 ? "\n" : "") + site.reasons[i];
      if (site.published > 0 || site.failed > 0) text += "\n" + counts;
      return text;
    }
  }
  return {};
}

}  // namespace pm
