#pragma once
// The publishing run as a whole: started and stopped by the main window's
// start button (or the scheduler), it locks the controls that must not
// change, runs the enabled sites in the synchronous or the independent mode,
// writes the summary and performs the completion action.
//
// Everything here runs on the window's thread; its waits keep the window's
// events going, so the start button's second click (a stop) re-enters
// StartOrStopRun while a run is under way. What the run shows besides its
// log goes through a RunView (the main window's, or none).
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "config/global_settings.h"
#include "config/site_config.h"
#include "platform/text.h"
#include "run/article_source.h"
#include "run/run_log.h"
#include "run/run_progress.h"
#include "run/run_state.h"
#include "run/run_summary.h"
#include "run/run_view.h"

namespace pm {

// Where a run is: none (Idle); sites publishing (Running); asked to stop,
// sites finishing their article (Stopping); summary written, the completion
// action under way (Completing: its message box or shutdown window lets
// events through, a click then starts nothing).
enum class RunPhase { Idle, Running, Stopping, Completing };

// What the end of a run hands to the rest of the program.
struct RunHooks {
  // Saves the global settings (before the shutdown window opens).
  std::function<void()> saveGlobalSettings;
  // Opens the shutdown window modally and returns when it has closed.
  std::function<void()> openShutdownWindow;
  // The run-wide settings (the main window's, or the file's in headless
  // mode); none: the defaults.
  SettingsSource settings;
};

class RunController {
 public:
  // `programDir` holds the log folder and the login-failure page.
  RunController(SiteList& sites, Text programDir, RunHooks hooks = {});
  ~RunController();
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // The start button's left click chooses Pattern, its right click FindFile;
  // a scheduled start keeps the last choice (FindFile before any).
  void SetListingMethod(ListingMethod method);
  // Where the run shows its sites' rows, the log window and its closing
  // message; RunView::None() until set. Set it before a run starts.
  void SetView(RunView& view);
  ListingMethod listingMethod() const { return listing_; }

  // Runs take part only the ticked sites `takes` accepts (a shard's); the
  // others stay out as unticked ones do, the settings unchanged. Empty: all.
  void SetSiteFilter(std::function<bool(const SiteConfig&)> takes) { siteFilter_ = std::move(takes); }

  // While a run is under way: asks it to stop ("正在停止中..") and returns at
  // once. Otherwise runs a whole run and returns when it has ended.
  void StartOrStopRun(bool scheduled = false);
  // The preview button: the same run for the ticked sites without logging in
  // or posting; every article is logged as it would go out, nothing is
  // deleted, no publish record or log file is written. Does nothing while a
  // run is under way; the start button stops it like a run.
  void StartDryRun();
  // True from the start of a run until its completion action is done.
  bool RunUnderWay() const { return phase_ != RunPhase::Idle; }
  // True while the closing message box of a run started by hand is open.
  bool InEndMessage() const { return endMessageOpen_; }
  RunPhase phase() const { return phase_; }
  // `listener` hears every change of the phase, on the window's thread, in
  // the order they were added. The main window's captions follow it.
  void AddPhaseListener(std::function<void(RunPhase)> listener);
  // On the way out of the program: a run under way is asked to stop as the
  // stop button does, and its end then skips the completion action (no
  // message box, no shutdown countdown), as nobody is left to answer it.
  // Returns at once; does nothing when no run is under way.
  void StopWithoutCompletion();

  // The stop-selected button: the selected site stops at its next article.
  void StopSelectedSite();
  // True while the site at `position` takes part in the current run and has
  // not finished (the main window enables the stop-selected button then).
  bool SiteRunning(int position) const;

  // The run's stop flag, for a signal handler to set at once: the requests
  // under way end and none starts, even while the window's thread waits in
  // one of them. The stop itself (and what it skips) still comes through
  // StartOrStopRun or StopWithoutCompletion when the handler's call arrives.
  std::atomic<bool>* StopFlagForSignals() { return &context_.state.stop; }

  RunLog& log() { return log_; }
  // The program without a window says so in its run summaries.
  void SetHeadless(bool headless) { summaryOrigin_.headless = headless; }
  const RunState& state() const { return context_.state; }
  // How the current run goes, or how the last one ended (window's thread):
  // no sites before the first run.
  RunProgressSnapshot Progress() const;

 private:
  void Run(bool scheduled, bool dryRun = false);
  void SetPhase(RunPhase phase);
  void StartSites(bool synchronous);
  void WaitForFreeSlot();
  void SynchronousLoop();
  void Summary();
  void Complete(bool scheduled);
  int SitesAtOnce() const;

  Text programDir_;
  // The run summary beside the log file: how the run came about, when it began.
  RunSummaryOrigin summaryOrigin_;
  Text summaryStart_;
  RunHooks hooks_;
  RunView* view_ = &RunView::None();
  RunLog log_;
  RunContext context_;
  ListingMethod listing_ = ListingMethod::FindFile;
  std::function<bool(const SiteConfig&)> siteFilter_;
  RunPhase phase_ = RunPhase::Idle;
  bool endMessageOpen_ = false;
  std::vector<std::function<void(RunPhase)>> phaseListeners_;
  bool skipCompletion_ = false;
  // A site's thread, and whether it has returned (it is joined then, not at
  // the end of the run: a run over many sites would run out of threads).
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void JoinFinishedWorkers();
  std::vector<Worker> workers_;
  std::atomic<int> threadsRunning_{0};
};

}  // namespace pm
