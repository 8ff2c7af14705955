#pragma once
// How far a run has come, readable by the window's thread while the sites'
// threads publish. Each site keeps its stage and counts in atomics that the
// thread running the site bumps; the reasons of a failed site are handed
// over under a lock. A snapshot of them turns into the status texts by the
// pure functions below, so the window only shows what they say.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace pm {

// Out: not in the run (unticked, or left to another shard).
enum class SiteStage : int { Out, Waiting, LoggingIn, Publishing, Finished, Stopped, Failed };

class SiteProgress {
 public:
  // Before the site starts (window's thread).
  void Reset(bool takesPart);
  void SetStage(SiteStage stage) { stage_.store(static_cast<int>(stage), std::memory_order_release); }
  SiteStage Stage() const { return static_cast<SiteStage>(stage_.load(std::memory_order_acquire)); }
  // The articles the site means to post: a later pass never lowers it.
  void SetPlanned(int planned);
  void CountPost(bool published);
  // The site's end; `reasons` say why when it failed.
  void End(SiteStage stage, TextList reasons);

  int Published() const { return published_.load(std::memory_order_relaxed); }
  int Failed() const { return failed_.load(std::memory_order_relaxed); }
  // -1 until the site has listed its files.
  int Planned() const { return planned_.load(std::memory_order_relaxed); }
  TextList Reasons() const;

 private:
  std::atomic<int> stage_{static_cast<int>(SiteStage::Out)};
  std::atomic<int> published_{0}, failed_{0}, planned_{-1};
  mutable std::mutex mutex_;
  TextList reasons_;
};

// One site as a snapshot has it.
struct SiteProgressView {
  SiteStage stage = SiteStage::Out;
  int published = 0;
  int failed = 0;
  int planned = -1;
  TextList reasons;
};

enum class RunProgressPhase { Running, Stopping, Ended, Stopped };

struct RunProgressSnapshot {
  RunProgressPhase phase = RunProgressPhase::Running;
  bool dryRun = false;
  std::int64_t elapsedMs = 0;
  std::vector<SiteProgressView> sites;  // by position
};

// What the status bar shows, counted from a snapshot.
struct RunProgressTotals {
  int sitesTicked = 0;    // in the run
  int sitesEnded = 0;     // finished, stopped or failed
  int sitesFailed = 0;
  int sitesUnlisted = 0;  // in the run and not ended, files not listed yet
  int published = 0;
  int failed = 0;   // posts that did not go out
  int planned = 0;  // of the sites that have listed their files
  // 0 to 1: each site's share done (an ended site's whole share), averaged
  // over the sites in the run.
  double fraction = 0;
  // From the pace so far, to the second; none until a few articles went
  // out and a few seconds passed, or once the run has ended.
  std::optional<std::int64_t> leftMs;
};

RunProgressTotals TotalsOf(const RunProgressSnapshot& snapshot);
// The status bar's line, e.g. "正在发布：文章 12 / 150 篇，站点 3 / 30 个结束，
// 失败 2 篇，用时 1:23，预计剩余 5:00".
Text RunStatusText(const RunProgressSnapshot& snapshot);
// A site row's state, e.g. "正在发布 3/10", "失败：" and the reasons.
Text SiteStageText(const SiteProgressView& site, bool dryRun, bool runEnded);
// "0:07", "12:05", "1:02:03" (rounded down to whole seconds).
Text ClockText(std::int64_t ms);

}  // namespace pm
