// The site list over the real configuration store and the real main window
// offscreen: start-up reading of a stored list into the controls, and the
// close-time save of the whole list (unchanged since the load, or with every
// site changed). Passwords are sealed as in the program.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui/main_window/main_window.h"
#include "config/config_store.h"
#include "config/password_seal.h"
#include "config/site_config.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "platform/event_pump.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "text/word_segmenter.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

// A site as an operator's list holds it; `generation` changes every field.
// With `ownTree` its category tree names the site too (no two trees alike).
SiteConfig MakeSite(int n, int generation, bool ownTree = false) {
  const std::string s = std::to_string(n), g = std::to_string(generation);
  SiteConfig site;
  site.enabled = n % 3 != 0;
  site.userName = Gb("网站编辑") + s;
  site.password = "Pw-" + s + "-" + g;
  site.domain = "www.jiaju-zhuangxiu" + s + ".com";
  site.siteEncoding = n % 2;
  site.adminDirectory = generation % 2 ? "admin" : "manage" + g;
  site.keywordGroup = Gb("装修设计\r\n家居装饰\r\n室内设计效果图\r\n小户型装修\r\n客厅装修") + g;
  site.keywordCountMin = 2;
  site.keywordCountMax = 5 + generation;
  site.keywordMethod = n % 4;
  site.tagGroup = Gb("装修\r\n家居\r\n设计\r\n风格") + g;
  site.tagCountMin = 1;
  site.tagCountMax = 4;
  site.tagMethod = 1;
  site.authorGroup = Gb("小编\r\n张伟\r\n李娜\r\n王芳") + g;
  site.source = "https://www.jiaju-zhuangxiu" + s + ".com/news/" + g;
  site.viewCountMin = 50;
  site.viewCountMax = 150 + generation;
  site.recommend = n % 2 == 0;
  site.aliasMode = n % 3;
  site.aliasLettersMin = 3;
  site.aliasLettersMax = 7;
  for (int c = 0; c < 12; ++c)
    site.categoryTreeData += std::to_string(c + 1) + '\0' + Gb("栏目分类名称") + std::to_string(c) + g +
                             (ownTree ? "-" + s : std::string()) + '\x01';
  site.chosenCategoryIds = "3,5,12";
  site.categorySelection = 2;
  site.articleDirectory = Gb("/home/operator/文章/站点") + s;
  site.fileFilter = "*.txt";
  site.intervalMin = 0.5f;
  site.intervalMax = 2.5f + static_cast<float>(generation);
  site.updateQuantity = 10;
  site.useHttps = n % 5 == 0;
  return site;
}

// A program directory with the main store bound, the main window's form,
// scripted dialogs and a user key of its own.
class ProgramEnvironment {
 public:
  ProgramEnvironment() {
    ::setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);  // the key goes to the temporary folder
    WordSegmenter::Instance();  // built once at start-up, not part of what is measured
  }
  ~ProgramEnvironment() {
    CloseWindow();
    ConfigStore::Main().Close();
    SiteList::Main().Clear();
  }
  bool Ok() const { return dir_.Ok() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

  // Writes a stored list of `count` sites, as a save of the program does.
  void Store(int count, int generation, bool ownTrees = false) {
    OpenWindow();
    SiteList& list = SiteList::Main();
    list.Clear();
    ui::Ui().ClearRows(MainWindowName(), SiteListBoxName());
    for (int n = 1; n <= count; ++n) list.Append(MakeSite(n, generation, ownTrees));
    SaveAllSettings();
    CloseWindow();
  }
  // A stored list of state.range(0) sites, as the benchmark starts from;
  // returns its size, or 0 (the benchmark skipped) where none can be made.
  int StoreFor(benchmark::State& state, bool ownTrees = false) {
    if (!Ok()) {
      state.SkipWithError("no QApplication or temporary folder");
      return 0;
    }
    const int count = static_cast<int>(state.range(0));
    Store(count, 1, ownTrees);
    return count;
  }
  // Start-up: binds the store and creates the window, which reads it all.
  void OpenWindow() {
    CloseWindow();
    SiteList::Main().Clear();
    ConfigStore::Main().Open(MainConfigPath(dir_.Path()));
    window_ = std::make_unique<MainWindow>(dir_.Path());
  }
  void CloseWindow() {
    window_.reset();
    ConfigStore::Main().Close();
  }
  // Types `text` into the site list's filter box.
  void Filter(const QString& text) { window_->findChild<QLineEdit*>(QStringLiteral("站点筛选框"))->setText(text); }
  // On screen (offscreen), laid out as the operator sees it.
  void ShowWindow() {
    window_->show();
    QApplication::processEvents();
  }
  // The answer of the next message box.
  void QueueAnswer(ui::Answer answer) { scripted_->QueueAnswer(answer); }

 private:
  test::TempProgramDir dir_{"pm-site-bench"};
  test::ScopedScriptedInteractions scripted_;
  std::unique_ptr<MainWindow> window_;
};

double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_LoadSiteList(benchmark::State& state) {
  ProgramEnvironment env;
  const int count = env.StoreFor(state);
  if (count == 0) return;
  for (auto _ : state) {
    env.OpenWindow();
    state.PauseTiming();
    if (SiteList::Main().Count() != count) state.SkipWithError("the list did not load whole");
    env.CloseWindow();
    state.ResumeTiming();
  }
  env.OpenWindow();
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_LoadSiteList)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

enum class Change { Nothing, EverySite, EverySiteTreesKept };

void SaveAll(benchmark::State& state, Change change) {
  ProgramEnvironment env;
  const int count = env.StoreFor(state);
  if (count == 0) return;
  env.OpenWindow();
  int generation = 1;
  for (auto _ : state) {
    if (change != Change::Nothing) {
      state.PauseTiming();
      ++generation;
      for (int n = 1; n <= count; ++n) {
        SiteConfig site = MakeSite(n, generation);
        if (change == Change::EverySiteTreesKept) site.categoryTreeData = MakeSite(n, 1).categoryTreeData;
        SiteList::Main().Replace(n, site);
      }
      state.ResumeTiming();
    }
    if (!SaveAllSettings()) state.SkipWithError("the file could not be written");
  }
}

void BM_SaveAllSettings(benchmark::State& state) { SaveAll(state, Change::Nothing); }
BENCHMARK(BM_SaveAllSettings)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every field of every site changed, the category trees too: 5,000 side
// files are replaced, which the file system's metadata work dominates.
void BM_SaveAllSettingsEverySiteChanged(benchmark::State& state) { SaveAll(state, Change::EverySite); }
BENCHMARK(BM_SaveAllSettingsEverySiteChanged)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every site's settings changed, its category tree as it was.
void BM_SaveAllSettingsEverySiteChangedTreesKept(benchmark::State& state) {
  SaveAll(state, Change::EverySiteTreesKept);
}
BENCHMARK(BM_SaveAllSettingsEverySiteChangedTreesKept)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One click of 按钮启用, 按钮不启 or 按钮反启 (in turn) on a shown list of
// state.range(0) sites, until the window has laid the list out again; each
// click writes the enabled flags to the settings file.
// With `filtered`, the filter box shows a few of them only (the clicks still
// tick every site).
void TickAllSites(benchmark::State& state, bool filtered) {
  ProgramEnvironment env;
  const int count = env.StoreFor(state);
  if (count == 0) return;
  env.OpenWindow();
  env.ShowWindow();
  if (filtered) env.Filter(QStringLiteral("zhuangxiu12"));
  static constexpr EnableMode kModes[] = {EnableMode::None, EnableMode::All, EnableMode::Invert};
  int click = 0;
  for (auto _ : state) {
    SetAllEnabled(kModes[click++ % 3]);
    QApplication::processEvents();
  }
  int ticked = 0;
  for (int n = 1; n <= count; ++n) ticked += SiteList::Main().Config(n).enabled ? 1 : 0;
  state.counters["ticked"] = ticked;
}
void BM_TickAllSites(benchmark::State& state) { TickAllSites(state, false); }
BENCHMARK(BM_TickAllSites)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
void BM_TickAllSitesFiltered(benchmark::State& state) { TickAllSites(state, true); }
BENCHMARK(BM_TickAllSitesFiltered)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Typing a filter into the box over a shown list of state.range(0) sites
// (111 of 5,000 labels hold "zhuangxiu12"), until the window has laid the
// list out, then clearing it again.
void BM_FilterSiteList(benchmark::State& state) {
  ProgramEnvironment env;
  const int count = env.StoreFor(state);
  if (count == 0) return;
  env.OpenWindow();
  env.ShowWindow();
  for (auto _ : state) {
    env.Filter(QStringLiteral("zhuangxiu12"));
    QApplication::processEvents();
    env.Filter(QString());
    QApplication::processEvents();
  }
}
BENCHMARK(BM_FilterSiteList)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// An edit of one site of the list (what "修改" does), then the save that
// follows every edit, on the window's thread: only the changed section is
// written, the file replaced once.
void BM_SaveSiteListAfterEdit(benchmark::State& state) {
  ProgramEnvironment env;
  const int count = env.StoreFor(state);
  if (count == 0) return;
  env.OpenWindow();
  int generation = 1;
  for (auto _ : state) {
    state.PauseTiming();
    SiteList::Main().Replace(count / 2, MakeSite(count / 2, ++generation));
    state.ResumeTiming();
    if (!SaveSiteListAfterEdit()) state.SkipWithError("the file could not be written");
  }
}
BENCHMARK(BM_SaveSiteListAfterEdit)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The program's event processing, timed: the longest stretch the window's
// thread went without processing its events (a click waits that long).
class TimedEventPump final : public EventPump {
 public:
  TimedEventPump() : before_(SetEventPump(this)) {}
  ~TimedEventPump() override { SetEventPump(before_); }
  TimedEventPump(const TimedEventPump&) = delete;
  TimedEventPump& operator=(const TimedEventPump&) = delete;

  void ProcessPendingEvents() override {
    Mark();
    qt_.ProcessPendingEvents();
    Mark();
  }
  bool ServesThisThread() const override { return qt_.ServesThisThread(); }
  // Begins a stretch (the operator's click) without counting what went before.
  void Start() { last_ = Clock::now(); }
  // Ends one (the window has drawn again) and counts it.
  void Mark() {
    const Clock::time_point now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  double LongestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  QtEventPump qt_;
  EventPump* before_;
  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
};

// "删除" of the second row of a shown list of state.range(0) sites, answered
// 确定, until the window has drawn the list again: every later site moves up
// one section, so its section and its category tree (each site has its own)
// are written again.
void BM_DeleteSiteNearTheTop(benchmark::State& state) {
  ProgramEnvironment env;
  const int count = env.StoreFor(state, /*ownTrees=*/true);
  if (count == 0) return;
  env.OpenWindow();
  env.ShowWindow();
  TimedEventPump pump;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ui::Ui().SetSelectedRow(MainWindowName(), SiteListBoxName(), 1);
    QApplication::processEvents();
    env.QueueAnswer(ui::Answer::Ok);
    state.ResumeTiming();
    pump.Start();
    DeleteSite();
    pump.ProcessPendingEvents();
    longest = std::max(longest, pump.LongestMs());
  }
  // The figure the 100 ms budget is about: the window's thread held up.
  state.counters["longest_without_events_ms"] = longest;
  if (SiteList::Main().Count() != count - static_cast<int>(state.iterations()))
    state.SkipWithError("a site was not deleted");
}
BENCHMARK(BM_DeleteSiteNearTheTop)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace pm
