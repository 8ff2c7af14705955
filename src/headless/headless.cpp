#include "headless/headless.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/command_line.h"
#include "headless/headless_interactions.h"
#include "headless/stop_signals.h"
#include "check/site_check.h"
#include "config/config_store.h"
#include "config/password_seal.h"
#include "config/site_config.h"
#include "config/value_bounds.h"
#include "config/site_list_file.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/dbus/system_power_off.h"
#include "platform/gbtext.h"
#include "platform/interactions.h"
#include "run/run_controller.h"
#include "run/run_state.h"
#include "run/run_view.h"
#include "run/shutdown.h"
#include "run/site_shard.h"
#include "scheduler/due_points.h"
#include "scheduler/time_points.h"
#include "text/word_segmenter.h"

namespace pm {

namespace {

void Notice(const std::string& line) {
  std::fprintf(stderr, "pressmill: %s\n", line.c_str());
  std::fflush(stderr);
}

// A log line as a terminal or the journal wants it: UTF-8, LF.
void EchoToStdout(const Text& line) {
  std::string utf8 = GbToUtf8(line);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.pop_back();
  utf8 += '\n';
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

// The headless interactions for the time of a run; `powerOff` empty: refused.
class HeadlessSetup {
 public:
  explicit HeadlessSetup(std::function<bool()> powerOff) {
    ui::SetInteractions(std::make_unique<HeadlessInteractions>(Notice, std::move(powerOff)));
  }
  ~HeadlessSetup() { ui::SetInteractions(nullptr); }
};

// The settings file as a run without a window reads and keeps it: loaded
// once at the start, saved back with what the run changed in the site list
// (drawn attribute flags); the stored current row goes back unchanged.
struct FileSettings {
  StoredGlobalSettings global;
  int currentRow = 0;
};
FileSettings& Loaded() {
  static FileSettings settings;
  return settings;
}

// The numbers of the settings file that were out of range, mended at load.
void NoticeOutOfRange(const Text& warning) {
  if (warning.empty()) return;
  for (const Text& note : Split(warning, "\r\n")) Notice(GbToUtf8(note));
}

void LoadFileSettings() {
  ConfigStore& store = ConfigStore::Main();
  TextList outOfRange, sites;
  Loaded().global = LoadGlobalSettings(store, {}, [&](const Text& line) { outOfRange.push_back(line); });
  Loaded().currentRow = ReadSiteList(store, SiteList::Main(), &PasswordSeal::ForUser(), nullptr, &sites);
  outOfRange.insert(outOfRange.end(), sites.begin(), sites.end());
  NoticeOutOfRange(OutOfRangeMessage(outOfRange));
}

// A shard only reads the file: it keeps nothing.
void SaveFileSettings() {
  ConfigStore& store = ConfigStore::Main();
  if (!store.Writable()) return;
  Text problem;
  if (!SaveSettingsFile(store, Loaded().global, SiteList::Main(), Loaded().currentRow, problem))
    Notice(GbToUtf8(problem));
}

// What a run without a window shows: its closing message as a notice; no rows.
class HeadlessRunView final : public RowlessRunView {
 public:
  void ShowEndMessage(const Text& message) override { ui::MessageBox(message); }
};

// The shutdown countdown without its window: the same 30 seconds, the
// ticks on a timer of the window's thread, stopped by a stop signal. Once
// the system has accepted the power-off nothing is left to wait for: the
// program ends while the system goes down.
class HeadlessShutdown final : public ShutdownView {
 public:
  HeadlessShutdown() : countdown_(*this) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { countdown_.Tick(); });
  }

  // Returns when the countdown is over (stopped, powered off or refused).
  void Run() {
    Notice("shutdown in " + std::to_string(ShutdownCountdown::kSeconds) +
           " s (\"更新完成自动关机\"); SIGINT, SIGTERM or SIGHUP stops it");
    active_ = this;
    timer_.start(1000);
    if (!closed_) loop_.exec();
    active_ = nullptr;
  }
  // The countdown under way, if any.
  static HeadlessShutdown* Active() { return active_; }
  void Stop() { countdown_.Stop(); }

 private:
  void ShowLine(const Text& line, bool asTitle) override {
    if (asTitle) Notice(GbToUtf8(line));  // the refusal; the seconds need no line each
  }
  void SetTickPeriod(int milliseconds) override {
    if (milliseconds > 0) {
      timer_.start(milliseconds);
    } else {
      timer_.stop();
    }
  }
  void ShowMessage(const Text& message) override { ui::MessageBox(message); }
  void Close() override {
    closed_ = true;
    timer_.stop();
    loop_.quit();
  }
  bool PowerOff() override {
    const bool accepted = ui::Ask().PowerOff();
    if (accepted) Close();
    return accepted;
  }

  static inline HeadlessShutdown* active_ = nullptr;
  ShutdownCountdown countdown_;
  QTimer timer_;
  QEventLoop loop_;
  bool closed_ = false;
};

bool StopHeadlessCountdown() {
  HeadlessShutdown* countdown = HeadlessShutdown::Active();
  if (countdown == nullptr) return false;
  countdown->Stop();
  return true;
}

// A stop signal (a `kill`, Ctrl+C, a closed terminal) stops the run as the
// stop button does, but never leads to "更新完成自动关机": whoever sent it
// wants the program to end, not the machine. One that comes during the
// shutdown countdown stops the countdown (`stopCountdown`: false when none
// is under way). Returns false when no run is under way.
bool StopOnSignal(RunController& controller, const std::function<bool()>& stopCountdown) {
  if (!controller.RunUnderWay()) return false;
  if (!stopCountdown()) controller.StopWithoutCompletion();
  return true;
}

const std::vector<int> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// A second stop signal while the run winds down does not wait for it: the
// settings are saved and the program ends at once.
void EndAtOnce(const std::function<void()>& save) {
  save();
  ConfigStore::Main().Close();
  Notice("second stop signal: settings saved, ending now");
  std::fflush(nullptr);
  std::_Exit(kExitSomeFailed);
}

void SkippedShutdown() { Notice("\"更新完成自动关机\" skipped: it needs --allow-poweroff"); }

// The hooks of a run on the settings file (no window).
RunHooks FileHooks(const CommandLine& line) {
  RunHooks hooks;
  hooks.saveGlobalSettings = SaveFileSettings;
  // Read once: nobody changes them while the run goes.
  hooks.settings = [typed = TypedGlobalSettings(Loaded().global)] { return typed; };
  if (line.allowPoweroff) {
    hooks.openShutdownWindow = [] {
      HeadlessShutdown countdown;
      countdown.Run();
    };
  } else {
    hooks.openShutdownWindow = SkippedShutdown;
  }
  return hooks;
}

// Says which part of the list a shard takes. False when the shard holds
// none of the ticked sites while others do: nothing for this shard to do,
// which is no failure (more shards than installations, say).
bool AnnounceShard(const CommandLine& line, const SiteList& sites) {
  if (!line.shard) return true;
  int ticked = 0, taken = 0;
  for (int p = 1; p <= sites.Count(); ++p) {
    if (!sites.Config(p).enabled) continue;
    ++ticked;
    if (InShard(sites.Config(p), *line.shard)) ++taken;
  }
  Notice("shard " + std::to_string(line.shard->index) + "/" + std::to_string(line.shard->count) + ": " +
         std::to_string(taken) + " of " + std::to_string(ticked) + " ticked site(s)");
  return taken > 0 || ticked == 0;
}

int RunOnce(const CommandLine& line, RunController& controller) {
  if (!AnnounceShard(line, SiteList::Main())) return kExitPublished;
  if (line.shard) {
    controller.SetSiteFilter([shard = *line.shard](const SiteConfig& site) { return InShard(site, shard); });
    controller.log().SetFileNameSuffix(ShardFileSuffix(*line.shard));
  }
  bool stopBeforeStart = false;
  int signalsSeen = 0;
  StopSignals stops(
      [&](int) {
        if (++signalsSeen > 1 && controller.RunUnderWay()) EndAtOnce(SaveFileSettings);
        if (!StopOnSignal(controller, StopHeadlessCountdown)) stopBeforeStart = true;
      },
      kStopSignals);
  stops.RaiseOnSignal(controller.StopFlagForSignals());
  QCoreApplication::processEvents();
  if (stopBeforeStart) return kExitSomeFailed;  // stopped before it began: nothing went out
  controller.SetListingMethod(line.findFiles ? ListingMethod::FindFile : ListingMethod::Pattern);
  if (line.dryRun) {
    controller.StartDryRun();
  } else {
    controller.StartOrStopRun(/*scheduled=*/false);
  }
  // Whoever sent the signal may end the machine next: what the run changed
  // (drawn attribute flags) is on the disk first.
  if (signalsSeen > 0) SaveFileSettings();
  RunTally tally = TallyOfLastRun(SiteList::Main());
  tally.stopped = signalsSeen > 0;
  return HeadlessExitCode(tally);
}

// The scheduler's task without its window: the ticked time points of the
// file, looked at once a second; a due point starts one scheduled run when
// none is going (a point due during a run is passed over, nothing waits for
// later), posted so that the run goes on from the event loop.
class HeadlessSchedule {
 public:
  HeadlessSchedule(TimePointList points, std::function<bool()> runGoing, std::function<void()> startRun)
      : points_(std::move(points)), runGoing_(std::move(runGoing)), startRun_(std::move(startRun)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    due_.Start(LocalSeconds(LocalNow()));
    timer_.start(1000);
  }
  const TimePointList& Points() const { return points_; }

 private:
  void Tick() {
    const std::optional<std::size_t> due = due_.Tick(points_, LocalSeconds(LocalNow()));
    if (!due || pending_ || runGoing_()) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        &timer_,
        [this] {
          pending_ = false;
          if (!runGoing_()) startRun_();
        },
        Qt::QueuedConnection);
  }

  TimePointList points_;
  std::function<bool()> runGoing_;
  std::function<void()> startRun_;
  DueTracker due_;
  QTimer timer_;
  bool pending_ = false;
};

int RunScheduled(const Text& programDir, RunController& controller) {
  bool quitting = false;
  HeadlessSchedule schedule(
      ReadTimePointsFile(programDir), [&] { return controller.RunUnderWay(); },
      [&] {
        controller.StartOrStopRun(/*scheduled=*/true);
        if (quitting) QCoreApplication::exit(0);
      });
  schedule.Start();
  StopSignals stops(
      [&](int) {
        if (quitting && controller.RunUnderWay()) EndAtOnce(SaveFileSettings);
        quitting = true;
        if (!StopOnSignal(controller, StopHeadlessCountdown)) QCoreApplication::exit(0);  // else the run's own end does
      },
      kStopSignals);
  stops.RaiseOnSignal(controller.StopFlagForSignals());
  std::string due;
  for (const TimePoint& point : schedule.Points()) {
    if (point.ticked && ReadTimeOfDay(point.text)) due += " " + GbToUtf8(point.text);
  }
  // A task without a point it can fire would wait for ever without a word.
  Notice(due.empty() ? "scheduler started, but " + GbToUtf8(TimePointsPath(programDir)) +
                           " holds no ticked time point; SIGINT, SIGTERM or SIGHUP stops it"
                     : "scheduler started, runs at" + due + "; SIGINT, SIGTERM or SIGHUP stops it");
  QCoreApplication::exec();
  if (quitting) SaveFileSettings();
  return kExitPublished;
}

// The sites a check looks at: the ticked ones (of the shard), as a run takes them.
std::vector<SiteCheckJob> CheckJobs(const SiteList& sites, const std::optional<Shard>& shard) {
  std::vector<SiteCheckJob> jobs;
  for (int p = 1; p <= sites.Count(); ++p) {
    const SiteConfig& site = sites.Config(p);
    if (site.enabled && (!shard || InShard(site, *shard))) jobs.push_back({p, site});
  }
  return jobs;
}

int RunCheck(const CommandLine& line, const Text& programDir) {
  if (!AnnounceShard(line, SiteList::Main())) return kExitPublished;
  const std::vector<SiteCheckJob> jobs = CheckJobs(SiteList::Main(), line.shard);
  if (jobs.empty()) {
    Notice("no site is ticked: nothing to check");
    return kExitNothingPrepared;
  }
  SiteCheckLimits limits;
  const GlobalSettings settings = TypedGlobalSettings(Loaded().global);
  limits.method = settings.accessMethod;
  limits.listing = line.findFiles ? ListingMethod::FindFile : ListingMethod::Pattern;
  const int atOnce = settings.sitesAtOnce;

  // Lines come out in the list's order as soon as every site before them is done.
  std::mutex mutex;
  std::map<int, SiteCheckResult> waiting;
  std::size_t printed = 0;
  bool allFine = true;
  auto onResult = [&](SiteCheckResult result) {
    std::lock_guard lock(mutex);
    allFine = allFine && result.verdict == CheckVerdict::Ok;
    waiting.emplace(result.position, std::move(result));
    while (printed < jobs.size()) {
      auto it = waiting.find(jobs[printed].position);
      if (it == waiting.end()) break;
      EchoToStdout(CheckLine(it->second));
      waiting.erase(it);
      ++printed;
    }
  };
  std::atomic<bool> stop{false}, done{false};
  StopSignals stops([&](int) { stop.store(true); }, kStopSignals);
  std::thread checking([&] {
    CheckSites(jobs, atOnce, limits, programDir, &stop, onResult);
    done.store(true);
  });
  // The signals arrive through this thread's events.
  while (!done.load()) {
    QCoreApplication::processEvents();
    SleepMs(10);
  }
  checking.join();
  std::lock_guard lock(mutex);
  for (auto& [position, result] : waiting) EchoToStdout(CheckLine(result));  // after a stop: what is done
  if (stop.load()) {
    Notice("check stopped: " + std::to_string(jobs.size() - printed - waiting.size()) + " site(s) not checked");
    return kExitSomeFailed;
  }
  return allFine ? kExitPublished : kExitSomeFailed;
}

}  // namespace

bool HeadlessCountdownUnderWay() { return HeadlessShutdown::Active() != nullptr; }

RunTally TallyOfLastRun(const SiteList& sites) {
  RunTally tally;
  for (int p = 1; p <= sites.Count(); ++p) {
    const SiteRecord& record = sites.At(p);
    // The run's own copy: a shard's run leaves the other shards' sites out.
    if (!(record.run != nullptr ? record.run->site.enabled : record.config.enabled)) continue;
    ++tally.sitesTicked;
    const SiteRun* run = record.run.get();
    if (run == nullptr || run->fileCount == 0) continue;
    ++tally.sitesPrepared;
    tally.articlesUnposted += static_cast<int>(run->unsettled.size());
    if (run->recordFailed || !(run->filesUsedUp || run->quotaReached)) ++tally.sitesShort;
  }
  return tally;
}

int HeadlessExitCode(const RunTally& tally) {
  // A stop before any site was ready left every listed article unposted: a
  // stopped run, not a list in which no site can be prepared.
  if (tally.sitesPrepared == 0) return tally.stopped && tally.sitesTicked > 0 ? kExitSomeFailed : kExitNothingPrepared;
  if (tally.articlesUnposted > 0 || tally.sitesShort > 0 || tally.sitesPrepared < tally.sitesTicked)
    return kExitSomeFailed;
  return kExitPublished;
}

int RunHeadless(const CommandLine& line, const Text& programDir) {
  if (!line.allowPoweroff) return RunHeadless(line, programDir, {});
  return RunHeadless(line, programDir, RequestSystemPowerOff);
}

int RunHeadless(const CommandLine& line, const Text& programDir, std::function<bool()> powerOff) {
  // A reader of standard output that goes away (`| head`, a closed terminal)
  // must not end the run halfway: the copy fails, the log file goes on.
  std::signal(SIGPIPE, SIG_IGN);
  HeadlessSetup setup(line.allowPoweroff ? std::move(powerOff) : std::function<bool()>{});
  const Text configPath = MainConfigPath(programDir);
  // Shards of one program directory run at once: each only reads the settings.
  if (line.shard) {
    if (!ConfigStore::Main().OpenReadOnly(configPath)) {
      Notice("cannot read the settings file " + GbToUtf8(configPath) +
             ": it cannot be read, or a copy of the program that writes it (the window, or a run without "
             "--shard) holds it");
      return kExitBadStart;
    }
  } else if (!ConfigStore::Main().Open(configPath)) {
    Notice("cannot use the settings file " + GbToUtf8(configPath) +
           ": it cannot be read or written, or another copy of the program holds it");
    return kExitBadStart;
  }
  int code = kExitBadStart;
  {
    // No window: the settings come from the file, the log goes to standard output.
    SiteList::Main().Clear();
    LoadFileSettings();
    if (line.mode == LaunchMode::Check) {
      code = RunCheck(line, programDir);
    } else {
      // Static: a site's end queued for the window's thread may name it after the run.
      static HeadlessRunView view;
      RunController controller(SiteList::Main(), programDir, FileHooks(line));
      controller.SetView(view);
      controller.log().SetEcho(EchoToStdout);
      controller.SetHeadless(true);
      // The keyword extractor's index is built before the run, as the window builds it at its start.
      WordSegmenter::Instance();
      code = line.mode == LaunchMode::Scheduled ? RunScheduled(programDir, controller) : RunOnce(line, controller);
    }
  }
  ConfigStore::Main().Close();
  return code;
}

}  // namespace pm
