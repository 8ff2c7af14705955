/*
 * Turns record files into post counts per site and day, then reduces those counts to chart series
 * or a CSV table. Dates become day numbers, so a line's place in the window is a plain
 * subtraction. ReadPublishStatistics lays out the days and site entries on the calling thread,
 * lets workers claim files through a shared counter and fill one result slot per file, and adds
 * the slots up once the workers have joined. BusiestSites and StatisticsCsv only read the finished
 * result and rely on each site's perDay being as long as days.
 */
#include "stats/publish_statistics.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "run/installation.h"
#include "run/publish_record.h"
#include "text/csv.h"

namespace pm {
namespace {

// Days since 1970-01-01 of a date of the (proleptic) Gregorian calendar.
std::int64_t DayNumber(int year, int month, int day) {
  // Years start in March here, so a leap day is the last day of its year; January and February
  // count towards the year before.
  year -= month <= 2 ? 1 : 0;
  // Shifting negative years by 399 makes the division round down, which keeps yearOfEra within
  // 0-399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = static_cast<int>(year - era * 400);
  // Months run from 0 (March) to 11 (February), and (153 * m + 2) / 5 is the number of days before
  // month m: 0, 31, 61, 92 and so on. 1970-01-01 has m = 10, which gives 306, and the function
  // ends at 0.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

Text DateText(std::int64_t dayNumber) {
  // The inverse of DayNumber.
  const std::int64_t z = dayNumber + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int dayOfEra = static_cast<int>(z - era * 146097);
  // Takes the leap days out before dividing by 365. Day 1460, the leap day closing the fourth
  // year, becomes 1459 and so still gives year 3 instead of 4.
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int mp = (5 * dayOfYear + 2) / 153;
  const int day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year), month, day);
  return text;
}

// Reads exactly n characters without a bounds check, so the caller must know they are there. After
// a false return, value may hold the digits read so far.
bool Digits(const char* p, int n, int& value) {
  value = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

constexpr int kTabsPerLine = 6;  // seven fields

// Adds the whole lines of one record file to `perDay` (index 0 the first of
// the `days` days ending on day number `today`).
std::int64_t CountFile(const std::string& bytes, std::int64_t today, int days, std::vector<int>& perDay) {
  std::int64_t counted = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  char lastDate[10] = {};
  int lastIndex = -1;
  bool haveLast = false;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (nl == nullptr) break;  // a torn last line
    const char* const next = nl + 1;
    if (nl - p >= 19 && p[4] == '-' && p[7] == '-' && p[10] == ' ') {
      int index = -1;
      // A line with the same date text as the last one parsed reuses its index, negative results
      // included, so a run of lines from one day is parsed once.
      if (haveLast && std::memcmp(p, lastDate, 10) == 0) {
        index = lastIndex;
      } else {
        int year = 0, month = 0, day = 0;
        if (Digits(p, 4, year) && Digits(p + 5, 2, month) && Digits(p + 8, 2, day) && month >= 1 && month <= 12 &&
            day >= 1 && day <= 31) {
          const std::int64_t back = today - DayNumber(year, month, day);
          // With days = 90, today (back 0) gets index 89 and the day 89 days ago gets 0. Older
          // dates and dates after today get -1 and are not counted.
          index = back >= 0 && back < days ? static_cast<int>(days - 1 - back) : -1;
        } else {
          index = -2;  // not a date: damaged
        }
        std::memcpy(lastDate, p, 10);
        lastIndex = index;
        haveLast = true;
      }
      if (index >= 0) {
        // Whole lines only: all seven fields there.
        int tabs = 0;
        // Looks for tabs behind the 19 characters of the time and stops at the sixth. A sixth tab
        // right before the line end still counts, so the last field may be empty; a line with
        // fewer tabs is skipped.
        for (const char* t = p + 19; tabs < kTabsPerLine && t < nl; ++tabs) {
          t = static_cast<const char*>(std::memchr(t, '\t', static_cast<std::size_t>(nl - t)));
          if (t == nullptr) break;
          ++t;
        }
        if (tabs == kTabsPerLine) {
          ++perDay[static_cast<std::size_t>(index)];
          ++counted;
        }
      }
    }
    p = next;
  }
  return counted;
}

}  // namespace

TextList RecordFileNamesOf(const SiteConfig& site) {
  // Records are named after the installation and account; older ones after the label.
  TextList names = {PublishRecordFileName(PublishRecordName(site))};
  const Text former = PublishRecordFileName(SiteLabel(site));
  // Both names can come out the same; the file is then listed once.
  if (former != names.front()) names.push_back(former);
  return names;
}

// A lastDays above the stored days sums them all and 0 gives 0. It must not be negative, as from
// would then pass the end; the callers below clamp it to at least 1.
int SitePostsPerDay::Total(int lastDays) const {
  const int n = static_cast<int>(perDay.size());
  const int from = std::max(0, n - lastDays);
  return std::accumulate(perDay.begin() + from, perDay.end(), 0);
}

PublishStatistics ReadPublishStatistics(const Text& programDir, const std::vector<StatisticsSite>& sites,
                                        const LocalTime& today, int days, int threads,
                                        const std::atomic<bool>* stop) {
  PublishStatistics stats;
  days = std::max(1, days);
  const std::int64_t todayNumber = DayNumber(today.year, today.month, today.day);
  for (int i = 0; i < days; ++i) stats.days.push_back(DateText(todayNumber - (days - 1 - i)));
  stats.totalPerDay.assign(static_cast<std::size_t>(days), 0);

  for (const StatisticsSite& site : sites)
    stats.sites.push_back({site.label, true, std::vector<int>(static_cast<std::size_t>(days), 0)});
  std::unordered_map<Text, int> owner;
  // emplace keeps the first entry, so a file name claimed by two sites counts for the one earlier
  // in the list.
  for (std::size_t i = 0; i < sites.size(); ++i)
    for (const Text& name : sites[i].fileNames) owner.emplace(name, static_cast<int>(i));

  // Every record file and whose it is; files of no listed site get an entry of their own.
  const Text folder = PublishRecordFolder(programDir);
  TextList names = fs::ListFiles(folder);
  std::sort(names.begin(), names.end());
  struct File {
    Text path;
    int owner;
  };
  std::vector<File> files;
  for (const Text& name : names) {
    // The length test also drops a file named just ".txt", which would leave an empty label.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;  // ".pending" notes and others
    auto it = owner.find(name);
    int who = 0;
    if (it != owner.end()) {
      who = it->second;
    } else {
      // The index is taken before the push, so it points at the entry added next.
      who = static_cast<int>(stats.sites.size());
      stats.sites.push_back({name.substr(0, name.size() - 4), false, std::vector<int>(static_cast<std::size_t>(days), 0)});
    }
    files.push_back({fs::JoinPath(folder, name), who});
  }

  // Sized before any thread starts and never resized by the workers. Each worker writes only to
  // the slots it claimed, so no lock is needed.
  std::vector<std::vector<int>> counts(files.size());
  std::vector<std::int64_t> lines(files.size(), 0);
  std::atomic<std::size_t> next{0};
  std::atomic<int> read{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    std::string bytes;
    for (;;) {
      // Checked between files only: a file already begun is counted to its end.
      if (stop != nullptr && stop->load()) {
        stopped.store(true);
        return;
      }
      const std::size_t i = next.fetch_add(1);
      if (i >= files.size()) return;
      // Filled before the read, so an unreadable file adds zeros; only a file that was never
      // claimed keeps an empty slot.
      counts[i].assign(static_cast<std::size_t>(days), 0);
      if (!fs::ReadFile(files[i].path, bytes)) continue;
      lines[i] = CountFile(bytes, todayNumber, days, counts[i]);
      read.fetch_add(1);
    }
  };
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
  if (threads <= 0) threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  const std::size_t poolSize = std::min<std::size_t>(static_cast<std::size_t>(threads), files.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as well: a pool size of 4 starts three threads.
  for (std::size_t t = 1; t < poolSize; ++t) pool.emplace_back(work);
  if (!files.empty()) work();
  for (std::thread& t : pool) t.join();

  // Runs after the joins on one thread, since several files can add to the same site.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (counts[i].empty()) continue;
    std::vector<int>& perDay = stats.sites[static_cast<std::size_t>(files[i].owner)].perDay;
    for (int d = 0; d < days; ++d) {
      perDay[static_cast<std::size_t>(d)] += counts[i][static_cast<std::size_t>(d)];
      stats.totalPerDay[static_cast<std::size_t>(d)] += counts[i][static_cast<std::size_t>(d)];
    }
    stats.linesCounted += lines[i];
  }
  stats.filesRead = read.load();
  stats.stopped = stopped.load();
  return stats;
}

std::vector<PostsSeries> BusiestSites(const PublishStatistics& stats, int lastDays, int top) {
  static const Text kOthers = Gb("其它");
  const int n = static_cast<int>(stats.days.size());
  lastDays = std::clamp(lastDays, 1, std::max(1, n));
  const std::size_t from = static_cast<std::size_t>(n - lastDays);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < stats.sites.size(); ++i)
    if (stats.sites[i].Total(lastDays) > 0) order.push_back(i);
  // Sorts indexes, not the sites; being stable, it leaves equal totals in the order of
  // stats.sites.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return stats.sites[a].Total(lastDays) > stats.sites[b].Total(lastDays);
  });
  std::vector<PostsSeries> series;
  PostsSeries others{kOthers, std::vector<int>(static_cast<std::size_t>(lastDays), 0), 0};
  for (std::size_t k = 0; k < order.size(); ++k) {
    const SitePostsPerDay& site = stats.sites[order[k]];
    std::vector<int> perDay(site.perDay.begin() + static_cast<std::ptrdiff_t>(from), site.perDay.end());
    const int total = site.Total(lastDays);
    // The first top entries get a series of their own and the rest are summed day by day; a top of
    // 0 or less puts every site into the others.
    if (static_cast<int>(k) < top) {
      series.push_back({site.label, std::move(perDay), total});
      continue;
    }
    for (std::size_t d = 0; d < perDay.size(); ++d) others.perDay[d] += perDay[d];
    others.total += total;
  }
  if (others.total > 0) series.push_back(std::move(others));
  return series;
}

std::string StatisticsCsv(const PublishStatistics& stats, int lastDays) {
  const int n = static_cast<int>(stats.days.size());
  lastDays = std::clamp(lastDays, 1, std::max(1, n));
  // Without any days, lastDays is 1 and from wraps round to a huge value, so the loops over days
  // below do not run.
  const std::size_t from = static_cast<std::size_t>(n - lastDays);
  std::string csv(kUtf8Bom);
  std::vector<std::string> header = {"站点", "合计"};
  for (std::size_t d = from; d < stats.days.size(); ++d) header.push_back(GbToUtf8(stats.days[d]));
  csv += CsvRow(header);
  for (const SitePostsPerDay& site : stats.sites) {
    std::vector<std::string> row = {GbToUtf8(site.label), std::to_string(site.Total(lastDays))};
    for (std::size_t d = from; d < site.perDay.size(); ++d) row.push_back(std::to_string(site.perDay[d]));
    csv += CsvRow(row);
  }
  // Built from totalPerDay, which ReadPublishStatistics fills with the same counts as the sites,
  // so the row matches the columns above it.
  std::vector<std::string> total = {"合计"};
  int sum = 0;
  for (std::size_t d = from; d < stats.totalPerDay.size(); ++d) sum += stats.totalPerDay[d];
  total.push_back(std::to_string(sum));
  for (std::size_t d = from; d < stats.totalPerDay.size(); ++d) total.push_back(std::to_string(stats.totalPerDay[d]));
  csv += CsvRow(total);
  return csv;
}

}  // namespace pm
