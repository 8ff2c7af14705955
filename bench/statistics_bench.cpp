// Publishing statistics over the records of a large installation: 1 000 sites
// with 10 000 record lines each (about 1.2 GB), their dates spread over the
// last 120 days, read as the statistics window reads them (off the window's
// thread, every machine thread up to 8). Peak memory is the process's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "run/publish_record.h"
#include "stats/publish_statistics.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

constexpr int kSites = 1000, kLinesPerSite = 10000;
const LocalTime kToday{.year = 2026, .month = 12, .day = 24, .hour = 21};

std::string Label(int site) { return "www.site" + std::to_string(site) + ".com(admin)"; }

// The record set, written once per process.
struct Records {
  test::TempProgramDir dir{"pm-stats-bench"};
  std::vector<StatisticsSite> sites;
  Records() {
    std::filesystem::create_directories(dir.OsFile("发布记录"));
    std::string text;
    for (int s = 0; s < kSites; ++s) {
      sites.push_back({Utf8ToGb(Label(s)), {PublishRecordFileName(Utf8ToGb(Label(s)))}});
      text.clear();
      for (int i = 0; i < kLinesPerSite; ++i) {
        // 120 days back from today, oldest first, as a record grows.
        const int back = 119 - i * 120 / kLinesPerSite;
        const int month = back < 24 ? 12 : back < 54 ? 11 : back < 85 ? 10 : back < 115 ? 9 : 8;
        const int day = back < 24 ? 24 - back : back < 54 ? 54 - back : back < 85 ? 85 - back : back < 115 ? 115 - back : 146 - back;
        char date[32];
        std::snprintf(date, sizeof date, "2026-%02d-%02d %02d:%02d:%02d", month, day, i % 24, i % 60, (i * 7) % 60);
        text += date;
        text += "\t/home/operator/文章/站点" + std::to_string(s) + "/第" + std::to_string(i) +
                "篇.txt\t2345\t0123456789abcdef0123456789abcdef\t装修设计的十个小窍门第" + std::to_string(i) +
                "篇\tzxsjdsgxqm\t12\r\n";
      }
      dir.Write("发布记录/" + GbToUtf8(PublishRecordFileName(Utf8ToGb(Label(s)))), Utf8ToGb(text));
    }
  }
};

double PeakRssMb() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_ReadPublishStatistics(benchmark::State& state) {
  static Records records;
  std::int64_t lines = 0;
  for (auto _ : state) {
    const PublishStatistics stats = ReadPublishStatistics(Utf8ToGb(records.dir.Path()), records.sites, kToday, 90);
    lines = stats.linesCounted;
    benchmark::DoNotOptimize(stats.totalPerDay.data());
  }
  state.counters["lines_in_90_days"] = static_cast<double>(lines);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_ReadPublishStatistics)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace pm
