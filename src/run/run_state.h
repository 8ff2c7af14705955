#pragma once
// The state of a publishing run: what the whole run shares (RunState), what
// each site keeps for itself (SiteRun), and the context that the controller,
// the site workers and the article pipelines pass around (RunContext).
//
// Threads. The controller runs on the window's thread; in the independent
// mode every started site runs on a thread of its own; in the synchronous
// mode the posts go out on one posting thread while the window's thread makes
// the next site's article ready (never two threads on one site at once, and
// a site passes between them through the posting thread's lock). Shared:
// the stop flag, the published total and the active-site count (atomics), a
// site's finished and stop-requested flags (atomics: the window's thread
// reads or sets them), the run switches (a snapshot the window's thread keeps
// fresh) and the run log (its own lock). Everything else of a SiteRun belongs
// to the thread that runs the site. A worker never touches the site record:
// it works on a copy taken at the start of the run, and what it gives back
// (drawn attribute flags) is handed to the window's thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "config/global_settings.h"
#include "config/site_config.h"
#include "platform/text.h"
#include "run/article_source.h"
#include "run/index_deck.h"
#include "run/publish_record.h"
#include "run/run_log.h"
#include "run/run_progress.h"
#include "run/run_view.h"
#include "twcms/admin_session.h"

namespace pm {

struct InstallationLock;

struct RunState {
  std::atomic<bool> stop{false};
  // Set before the sites start; read by them.
  ListingMethod listing = ListingMethod::FindFile;
  std::atomic<int> publishedTotal{0};
  // Articles whose post did not go out (after its repeats), over all sites.
  std::atomic<int> failedTotal{0};
  std::int64_t startMs = 0;
  // When the sites had all ended (window's thread).
  std::int64_t endMs = 0;
  std::atomic<int> activeSites{0};
  // A preview: the sites are neither logged in to nor posted to, no file is
  // deleted and no publish record written; each article is logged as it
  // would go out. Set before the sites start.
  bool dryRun = false;
  // Some site of the run deletes the files it publishes. Set before the
  // sites start.
  bool filesDeleted = false;
};

struct SiteRun {
  SiteConfig site;       // the record as the run started
  AdminSession session;  // the site's engine and its login for this run

  std::atomic<bool> finished{false};
  std::vector<ArticleFile> files;
  int fileCount = 0;
  int cursor = 0;
  IndexDeck articleDeck;
  int successCount = 0;

  TextList keywordList;
  IndexDeck keywordDeck;
  TextList tagList;
  IndexDeck tagDeck;
  TextList authorList;
  IndexDeck authorDeck;
  std::vector<int> categoryIds;
  IndexDeck categoryDeck;

  bool active = false;  // started in this run; set before its thread starts
  bool loggedIn = false;  // the last preparation logged in (a preview never does)
  std::atomic<bool> stopRequested{false};
  int consecutiveFailures = 0;

  // What went out to the site, in this run and before; opened at the site's
  // first article step.
  PublishRecord record;
  // Files not posted because the record holds them (跳过已发布文章).
  int skippedCount = 0;

  // Posts that did not go out, and why the site fell short (a post, the
  // login, the article folder), for the run summary.
  int failedCount = 0;
  TextList failures;
  // The highest article id the site has shown: every later post is newer.
  int newestArticleId = 0;
  // Held by every post to the site's installation (run/installation.h).
  std::shared_ptr<InstallationLock> postingLock;
  // Content hashes whose post lost its answer in this run, with the uptime
  // then: a site may still store such a post for a while.
  std::map<Text, std::int64_t> lostAnswers;
  // Files posted in this run, by their paths on disk (two names on disk may
  // read as the same text).
  std::set<std::string> postedFiles;
  // Files that failed or could not be read and have not gone out since, the same.
  std::set<std::string> unsettled;
  // The last pass took every file of its listing, or the quota was reached.
  bool filesUsedUp = false;
  bool quotaReached = false;
  // A line or note of the publish record could not be written: the site
  // stopped posting.
  bool recordFailed = false;
  // What the window shows of the site while the run goes.
  SiteProgress progress;
  // Guards the held lines of the site's article while it is sent on one
  // thread and its lines are let go on another.
  std::mutex heldLinesMutex;
};

// Notes why `site` fell short: the reason once (the first 50 different
// ones), and with `post` one more failed post.
void NoteSiteFailure(SiteRun& site, const Text& reason, bool post = false);

// The switches that a run reads while it goes.
struct RunSwitches {
  bool globalQuotaOn = false;
  int globalQuota = 0;
  bool retryOnFailure = false;
};

class RunContext {
 public:
  // `settings` is asked on the window's thread; without one the run reads
  // the defaults.
  RunContext(SiteList& sites, RunLog& log, Text programDir, SettingsSource settings = {});

  SiteList& sites;
  RunLog& log;
  const Text programDir;
  RunState state;
  // Where a site's end shows (its row greyed); the controller's view.
  RunView* view = &RunView::None();

  // Rebuilt at the start of every run on the window's thread, before any
  // site starts; one per record, position p at index p-1.
  std::vector<std::shared_ptr<SiteRun>> runs;
  int SiteCount() const { return static_cast<int>(runs.size()); }
  SiteRun& Run(int position) { return *runs[static_cast<std::size_t>(position) - 1]; }

  // The settings afresh (window's thread).
  GlobalSettings Settings() const;
  // The run switches: read from the settings on the window's thread;
  // elsewhere the snapshot the window's thread took last (it refreshes it
  // while it waits).
  RunSwitches Switches();
  void RefreshSwitches();  // window's thread
  // The quota of a site: the global update quantity when its box is ticked,
  // else the site's own.
  int Quota(const SiteConfig& site);
  // The access method for the sessions of the run, from the settings like
  // the switches: read on the window's thread, elsewhere the snapshot. A
  // worker would otherwise wait for the window's thread at every request.
  AccessMethodProvider AccessMethodSource() const;

 private:
  SettingsSource settings_;
  std::shared_ptr<std::atomic<int>> accessMethod_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> quotaOn_{false};
  std::atomic<int> quota_{0};
  std::atomic<bool> retry_{false};
};

// Waits `ms` on any thread; on the window's thread its events are processed
// meanwhile (and the run switches refreshed when `context` is given). Ends
// early when `stop` is set. False when the stop flag ended it.
bool RunWait(std::int64_t ms, const std::atomic<bool>* stop, RunContext* context = nullptr);

// One step of the window's thread while a run goes on (call it there): the
// jobs the sites' threads queued run at once; the window's other events
// (input, timers, paints) and the run switches (with `context`) are handled
// at most every 10 ms. A paint of the window takes milliseconds, and the
// loops that start sites and wait for them step every millisecond.
void ServeWindowThread(RunContext* context = nullptr);

}  // namespace pm
