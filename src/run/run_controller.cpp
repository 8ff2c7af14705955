#include "run/run_controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "run/article_steps.h"
#include "run/elapsed_text.h"
#include "run/run_end_message.h"
#include "run/run_summary.h"
#include "run/site_worker.h"
#include "run/synchronous_round.h"
#include "text/text_numbers.h"

namespace pm {
namespace {

constexpr int kStepMs = 100;

}  // namespace

RunController::RunController(SiteList& sites, Text programDir, RunHooks hooks)
    : programDir_(std::move(programDir)),
      hooks_(std::move(hooks)),
      log_(programDir_),
      context_(sites, log_, programDir_, hooks_.settings) {
  // A summary left "running" by a program that died says so from now on.
  MarkCrashedRunSummaries(programDir_);
}

RunController::~RunController() {
  context_.state.stop.store(true);
  for (Worker& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

void RunController::SetListingMethod(ListingMethod method) { listing_ = method; }

void RunController::SetView(RunView& view) {
  view_ = &view;
  context_.view = &view;
}

void RunController::AddPhaseListener(std::function<void(RunPhase)> listener) {
  phaseListeners_.push_back(std::move(listener));
}

void RunController::SetPhase(RunPhase phase) {
  if (phase == phase_) return;
  phase_ = phase;
  for (const auto& listener : phaseListeners_) listener(phase);
}

void RunController::StartOrStopRun(bool scheduled) {
  switch (phase_) {
    case RunPhase::Running:
    case RunPhase::Stopping:
      SetPhase(RunPhase::Stopping);
      context_.state.stop.store(true);
      return;
    case RunPhase::Completing:
      // The completion action of a run that has just ended lets events
      // through: a click then starts nothing.
      return;
    case RunPhase::Idle:
      Run(scheduled);
      return;
  }
}

void RunController::StopWithoutCompletion() {
  if (phase_ == RunPhase::Idle) return;
  skipCompletion_ = true;
  StartOrStopRun();
}

int RunController::SitesAtOnce() const { return context_.Settings().sitesAtOnce; }

void RunController::StartDryRun() {
  if (phase_ != RunPhase::Idle) return;
  Run(/*scheduled=*/false, /*dryRun=*/true);
}

void RunController::Run(bool scheduled, bool dryRun) {
  skipCompletion_ = false;
  summaryOrigin_.scheduled = scheduled;
  RunState& state = context_.state;
  state.dryRun = dryRun;
  state.stop.store(false);
  SetPhase(RunPhase::Running);

  state.publishedTotal.store(0);
  state.failedTotal.store(0);
  state.startMs = UptimeMs();
  state.listing = listing_;
  Random::Reseed();

  const bool synchronous = context_.Settings().synchronousLoop;
  StartSites(synchronous);
  if (synchronous && !state.stop.load()) SynchronousLoop();
  // Every record line of the run is on the disk before the run says it ended.
  fs::WaitForFlushes();
  state.endMs = UptimeMs();

  Summary();
  if (!dryRun) WriteRunSummary(context_, log_.LogFilePath(), summaryOrigin_, summaryStart_, true, state.stop.load());
  SetPhase(RunPhase::Completing);
  // A stop signal's call may still wait in the queue: it decides whether
  // the completion action runs.
  if (state.stop.load()) ProcessPendingEvents();
  if (!skipCompletion_) Complete(scheduled);
  SetPhase(RunPhase::Idle);
}

void RunController::StartSites(bool synchronous) {
  static const Text kStartLine = Gb("站群更新开始，当前时间点是：");
  static const Text kPreparing = Gb("正在进行更新前的准备工作(如登录站点、读取待更新文章列表等等)...");
  static const Text kForced = Gb("已强制全部停止更新"), kReady = Gb("更新前的准备工作已就绪");
  RunState& state = context_.state;
  SiteList& sites = context_.sites;

  // A fresh state per site, and the labels the log shows for them.
  context_.runs.clear();
  TextList labels;
  for (SiteRecord& record : sites) {
    auto run = std::make_shared<SiteRun>();
    run->site = record.config;
    if (run->site.enabled && siteFilter_ && !siteFilter_(run->site)) run->site.enabled = false;
    run->progress.Reset(run->site.enabled);
    record.run = run;
    context_.runs.push_back(run);
    labels.push_back(SiteLabel(record.config));
  }
  log_.SetSiteLabels(std::move(labels));
  state.filesDeleted = std::any_of(context_.runs.begin(), context_.runs.end(), [](const auto& run) {
    return run->site.enabled && run->site.deletePublishedFiles;
  });
  context_.RefreshSwitches();

  if (state.dryRun) {
    log_.OpenWithoutFile();
  } else {
    const LocalTime now = LocalNow();
    log_.OpenRunLog(now);
    // A monitor sees the run as running from its first line on.
    summaryStart_ = FormatTimestamp(0, {}, now);
    summaryOrigin_.synchronous = synchronous;
    MarkCrashedRunSummaries(programDir_);
    WriteRunSummary(context_, log_.LogFilePath(), summaryOrigin_, summaryStart_, /*ended=*/false, false);
  }
  view_->ShowLog();
  log_.LogLine(0, kStartLine + FormatTimestamp(0));
  if (state.dryRun) log_.LogLine(0, Gb("预览发布：不登录站点，不发布文章，不删除文件，不写发布记录"));
  if (synchronous) log_.LogLine(0, kPreparing);

  const int count = context_.SiteCount();
  for (int p = 1; p <= count; ++p) {
    ServeWindowThread();
    if (!context_.Run(p).site.enabled) view_->SetSiteGreyed(p, true);
  }

  state.activeSites.store(0);
  for (int p = 1; p <= count && !state.stop.load(); ++p) {
    ServeWindowThread();
    SiteRun& site = context_.Run(p);
    if (!site.site.enabled || site.finished.load()) continue;
    state.activeSites.fetch_add(1);
    site.active = true;
    if (synchronous) {
      PrepareSite(context_, p, 0);
      continue;
    }
    JoinFinishedWorkers();
    threadsRunning_.fetch_add(1);
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([this, p, done] {
      RunSiteWorker(context_, p);
      threadsRunning_.fetch_sub(1);
      done->store(true);
    }), done});
    WaitForFreeSlot();
  }

  if (!synchronous) {
    // The workers end by themselves once they see the stop flag.
    while (state.activeSites.load() > 0 || threadsRunning_.load() > 0) RunWait(1, nullptr, &context_);
    for (Worker& w : workers_) w.thread.join();
    workers_.clear();
  }

  if (state.stop.load()) {
    log_.LogLine(0, kForced);
  } else if (synchronous) {
    log_.LogLine(0, kReady);
  }
}

void RunController::JoinFinishedWorkers() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void RunController::WaitForFreeSlot() {
  // The next site starts as soon as one ends, not at the next 100 ms step:
  // with sites that take about a second, whole steps would leave a third of
  // the slots empty. The count in the box is read again every 100 ms.
  RunState& state = context_.state;
  int limit = SitesAtOnce();
  std::int64_t nextRead = UptimeMs() + kStepMs;
  while (state.activeSites.load() >= limit && !state.stop.load()) {
    RunWait(1, nullptr, &context_);
    if (UptimeMs() >= nextRead) {
      limit = SitesAtOnce();
      nextRead = UptimeMs() + kStepMs;
    }
  }
}

void RunController::SynchronousLoop() {
  RunState& state = context_.state;
  auto intervalMs = [this] {
    const double ms = std::trunc(context_.Settings().loopIntervalSeconds * 1000);
    return ms > 0 ? static_cast<std::int64_t>(ms) : std::int64_t{0};
  };
  SynchronousRounds rounds(context_);
  while (state.activeSites.load() != 0 || rounds.NextRoundUnderWay()) {
    rounds.Round([&intervalMs] { return intervalMs() == 0; });
    // The next round's first post is on its way: no pause was asked for.
    if (rounds.NextRoundUnderWay()) continue;
    // No pause once no site has work left: the summary follows at once.
    if (state.activeSites.load() == 0) break;
    RunWait(intervalMs(), &state.stop, &context_);
  }
}

void RunController::Summary() {
  static const Text kEndLine = Gb("站群更新结束，当前时间点是：");
  static const Text kTable = Gb("下面是本次更新的站点情况一览表");
  static const Text kActual = Gb("实际更新 "), kSet = Gb(" 篇（设置更新 "), kRead = Gb(" 篇，读取文章数 "),
                    kEnd = Gb("）"), kPieces = Gb(" 篇");
  static const Text kTotal = Gb("总更新了 "), kTotal2 = Gb(" 篇文章，更新耗费 ");
  static const Text kPreviewed = Gb("预览 "), kPreviewTotal = Gb("总预览了 ");
  static const Text kSkipped = Gb("，跳过已发布 "), kSkippedTotal = Gb("跳过已发布文章 ");
  const bool dryRun = context_.state.dryRun;
  int skipped = 0;
  const int count = context_.SiteCount();
  // The rows the ended sites' threads greyed are queued before this.
  ProcessPendingEvents();
  for (int p = 1; p <= count; ++p)
    if (view_->SiteGreyed(p)) view_->SetSiteGreyed(p, false);

  log_.LogLine(0, kEndLine + FormatTimestamp(0));
  log_.LogLine(0, kTable);
  for (int p = 1; p <= count; ++p) {
    SiteRun& site = context_.Run(p);
    if (!site.site.enabled) continue;
    int quota = context_.Quota(site.site);
    if (quota <= 0) quota = site.fileCount;
    // Skipped files are neither published nor failed: their own count.
    const Text skippedPart = site.site.skipPublished ? kSkipped + std::to_string(site.skippedCount) + kPieces : Text();
    skipped += site.skippedCount;
    // A site that never got to its articles says why.
    static const Text kWhy = Gb("，未能更新：");
    const Text whyPart = site.fileCount == 0 && !site.failures.empty() ? kWhy + site.failures.front() : Text();
    log_.LogLine(p, (dryRun ? kPreviewed : kActual) + std::to_string(site.successCount) + kSet + std::to_string(quota) +
                        kRead + std::to_string(site.fileCount) + kPieces + skippedPart + kEnd + whyPart);
    ProcessPendingEvents();
  }
  if (skipped > 0) log_.LogLine(0, kSkippedTotal + std::to_string(skipped) + kPieces);
  log_.LogLine(0, (dryRun ? kPreviewTotal : kTotal) + std::to_string(context_.state.publishedTotal.load()) + kTotal2 +
                      FormatElapsed(static_cast<double>(UptimeMs() - context_.state.startMs)));
  log_.CloseRunLog();
}

void RunController::Complete(bool scheduled) {
  static const Text kDone2 = Gb(" 篇文章，更新耗费 ");
  static const Text kPreviewDone = Gb("预览完成！总预览了 ");
  // A preview ends with its message only: no shutdown, whatever is ticked.
  if (context_.state.dryRun) {
    endMessageOpen_ = true;
    view_->ShowEndMessage(kPreviewDone + std::to_string(context_.state.publishedTotal.load()) + kDone2 +
                  FormatElapsed(static_cast<double>(UptimeMs() - context_.state.startMs)));
    endMessageOpen_ = false;
    return;
  }
  // The shutdown countdown only after a run that published something: a run
  // where every login failed is better left on the screen.
  if (context_.Settings().shutdownWhenDone && context_.state.publishedTotal.load() > 0) {
    if (hooks_.saveGlobalSettings) hooks_.saveGlobalSettings();
    if (hooks_.openShutdownWindow) hooks_.openShutdownWindow();
    return;
  }
  if (scheduled) {
    view_->CloseLog();
    return;
  }
  RunEndFacts facts;
  facts.stopped = context_.state.stop.load();
  facts.published = context_.state.publishedTotal.load();
  facts.failedPosts = context_.state.failedTotal.load();
  facts.elapsedMs = static_cast<double>(UptimeMs() - context_.state.startMs);
  for (int p = 1; p <= context_.SiteCount(); ++p) {
    const SiteRun& site = context_.Run(p);
    if (!site.site.enabled) continue;
    ++facts.ticked;
    if (site.fileCount > 0) ++facts.started;
    if (!site.failures.empty()) facts.fellShort.push_back(SiteLabel(site.site));
  }
  endMessageOpen_ = true;
  view_->ShowEndMessage(RunEndMessage(facts));
  endMessageOpen_ = false;
}

void RunController::StopSelectedSite() {
  const int p = view_->SelectedSite();
  if (p <= 0) {
    view_->DisableStopSelected();
    return;
  }
  if (p > context_.SiteCount()) return;
  SiteRun& site = context_.Run(p);
  if (site.site.enabled && !site.finished.load()) site.stopRequested.store(true);
}

RunProgressSnapshot RunController::Progress() const {
  RunProgressSnapshot snapshot;
  const RunState& state = context_.state;
  const bool stopped = state.stop.load();
  switch (phase_) {
    case RunPhase::Running: snapshot.phase = RunProgressPhase::Running; break;
    case RunPhase::Stopping: snapshot.phase = RunProgressPhase::Stopping; break;
    case RunPhase::Completing:
    case RunPhase::Idle: snapshot.phase = stopped ? RunProgressPhase::Stopped : RunProgressPhase::Ended; break;
  }
  const bool going = phase_ == RunPhase::Running || phase_ == RunPhase::Stopping;
  snapshot.dryRun = state.dryRun;
  snapshot.elapsedMs = (going ? UptimeMs() : state.endMs) - state.startMs;
  snapshot.sites.reserve(context_.runs.size());
  for (const auto& run : context_.runs) {
    const SiteProgress& p = run->progress;
    SiteProgressView view;
    view.stage = p.Stage();
    view.published = p.Published();
    view.failed = p.Failed();
    view.planned = p.Planned();
    if (view.stage == SiteStage::Failed) view.reasons = p.Reasons();
    snapshot.sites.push_back(std::move(view));
  }
  return snapshot;
}

bool RunController::SiteRunning(int position) const {
  if (phase_ == RunPhase::Idle || position < 1 || position > static_cast<int>(context_.runs.size())) return false;
  const SiteRun& site = *context_.runs[static_cast<std::size_t>(position) - 1];
  return site.active && !site.finished.load();
}

}  // namespace pm
