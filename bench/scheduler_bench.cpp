// A program left alone around the clock: the scheduler starts 100 runs, one a
// day at its time point, against a fake TWCMS site, with the main window, the
// log window and a test clock that moves a day between runs. After each run
// the fake forgets the articles, requests and sessions it stored, so what it
// keeps does not count as the program's.
//
// Memory in use (the heap, and the resident set) is taken after the first 10
// runs (caches warm) and after all 100; the counters show both in kB and the
// growth per run. The heap figure is what the allocator reports in use, which
// includes freed blocks its per-thread caches keep, so it moves by some 100 kB
// with the allocator's own state. Run with
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0 to leave those caches out, or
// build with AddressSanitizer (-DPRESSMILL_SANITIZE=ON) to read the exact bytes
// allocated instead.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstddef>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <malloc.h>
#include <QApplication>
#include <cstdio>
#include <memory>

#include "gui/log_window.h"
#include "gui/main_window/main_window.h"
#include "gui/scheduler/scheduler_window.h"
#include "config/config_store.h"
#include "config/site_config.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "support/fake_twcms.h"
#include "support/temp_program_dir.h"
#include "support/test_clock.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/run_view.h"

namespace pm {
namespace {

double HeapKb() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / 1024.0;
#else
  return static_cast<double>(mallinfo2().uordblks) / 1024.0;
#endif
}

double ResidentKb() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

// A widget application for the benchmark's length, unless one is up already.
class WidgetApplication {
 public:
  WidgetApplication() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
      ok_ = true;
      return;
    }
    if (QCoreApplication::instance() != nullptr) return;  // a core-only one is up
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
    ok_ = true;
  }
  bool Ok() const { return ok_; }

 private:
  int argc_ = 1;
  char name_[16] = "pressmill-bench";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  bool ok_ = false;
};

void BM_HundredScheduledRuns(benchmark::State& state) {
  WidgetApplication application;
  if (!application.Ok()) {
    state.SkipWithError("needs a widget application");
    return;
  }
  test::TestClock clock(2026, 1, 1, 7, 0, 0);

  test::FakeTwcms site;
  const int category = site.AddCategory("News");
  site.Start();
  test::TempProgramDir dir("pm-bench-scheduler");
  dir.Write("时间点.计划任务", Gb("8:00||0||真\r\n"));
  ::mkdir(dir.OsFile("articles").c_str(), 0700);
  for (int i = 0; i < 4; ++i)
    dir.Write("articles/" + std::to_string(i) + ".txt",
              Gb("第" + std::to_string(i) + "篇文章的标题\r\n正文：计划任务每天按时开始站群更新。\r\n"));

  SiteList sites;
  SiteConfig config;
  config.enabled = true;
  config.domain = site.Domain();
  config.userName = "admin";
  config.password = "admin888";
  config.adminDirectory = "admin";
  config.keywordMethod = kMethodTitle;
  config.tagMethod = kMethodEmpty;
  config.articleDirectory = dir.GbFile("articles");
  config.fileFilter = "*.txt";
  config.chosenCategoryIds = std::to_string(category);
  config.updateQuantity = 2;
  config.firstLineAsTitle = true;
  sites.Append(config);

  ConfigStore store;
  store.Open(MainConfigPath(dir.Path()));
  RunController controller(sites, dir.Path(), RunHooks{{}, {}, WindowGlobalSettings});
  LogWindow logWindow([] {});
  controller.SetView(MainWindowRunView());
  controller.log().SetRows(&LogWindowRows());
  MainWindow main;
  main.SetExitAction([](int, bool) {});
  auto runs =
      std::make_unique<MainWindowRunStarter>([&controller](bool scheduled) { controller.StartOrStopRun(scheduled); },
                                             [&controller] { return controller.RunUnderWay(); });
  main.SetScheduler(std::make_unique<SchedulerOpener>(&main, dir.Path(), store, std::move(runs)));
  SchedulerWindow* scheduler = main.Scheduler()->Open();
  scheduler->Task().StartOrStop();

  const Text mainName = Gb(ui::names::kMainWindow), startButton = Gb("按钮开始更新"), idle = Gb("开始站群更新");
  std::size_t published = 0;
  int day = 1;
  double heapAfterTen = 0, heapAfterAll = 0, rssAfterTen = 0, rssAfterAll = 0;
  for (auto _ : state) {
    for (int run = 1; run <= 100; ++run, ++day) {
      clock.SetLocal(2026, 1, 1, 7, 59, 59);
      clock.Advance(std::int64_t{day} * 24 * 3600 * 1000);
      scheduler->Task().Tick();  // 07:59:59
      clock.Advance(1000);
      scheduler->Task().Tick();       // 08:00:00: due, the start is posted
      QApplication::processEvents();  // the run, whole
      while (controller.RunUnderWay() || ui::Ui().GetText(mainName, startButton) != idle) QApplication::processEvents();
      published += site.ForgetArticles();
      site.ClearRequests();
      site.ExpireSessions();
      if (run == 10) {
        heapAfterTen = HeapKb();
        rssAfterTen = ResidentKb();
      }
    }
    heapAfterAll = HeapKb();
    rssAfterAll = ResidentKb();
  }
  state.counters["articles"] = static_cast<double>(published);
  state.counters["heap_kb_after_10"] = heapAfterTen;
  state.counters["heap_kb_after_100"] = heapAfterAll;
  state.counters["heap_growth_kb_per_run"] = (heapAfterAll - heapAfterTen) / 90.0;
  state.counters["rss_kb_after_10"] = rssAfterTen;
  state.counters["rss_kb_after_100"] = rssAfterAll;
  state.counters["rss_growth_kb_per_run"] = (rssAfterAll - rssAfterTen) / 90.0;
  if (published != 200) state.SkipWithError("the runs did not publish 2 articles each");

  scheduler->Task().StartOrStop();
  scheduler->Task().Tick();
}
BENCHMARK(BM_HundredScheduledRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm
