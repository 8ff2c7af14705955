#pragma once
// Publishing statistics: how many posts went out per day to each site, read
// from the publish records ("发布记录/", one file per site, one line per post
// that went out, starting with its time "YYYY-MM-DD hh:mm:ss").
//
// Reading is pure file work on threads of its own (one file at a time per
// thread, whole lines only, as the record itself reads them), so a window
// calls it off its own thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "config/site_config.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace pm {

// A site of the list and the record file names its posts may be kept under
// (the current name and the one records had before).
struct StatisticsSite {
  Text label;
  TextList fileNames;
};

// The record file names of a site record, newest naming first.
TextList RecordFileNamesOf(const SiteConfig& site);

struct SitePostsPerDay {
  Text label;              // the site's label; for a record of no listed site its file name without ".txt"
  bool listed = true;      // a site of the list (false: a record file nobody in the list owns)
  std::vector<int> perDay;  // perDay[i]: posts on days[i]
  int Total(int lastDays) const;  // over the last `lastDays` days (all of them when larger)
};

struct PublishStatistics {
  TextList days;               // "YYYY-MM-DD", oldest first, the last is today
  std::vector<SitePostsPerDay> sites;  // the listed sites in list order, then the other records by name
  std::vector<int> totalPerDay;
  std::int64_t linesCounted = 0;  // record lines within the days
  int filesRead = 0;
  bool stopped = false;
};

// Counts the posts of the `days` days that end with `today` (local dates), for
// `sites` (each site's files summed; a site without records counts zeros) and
// for every other record file in the folder. `threads` 0 takes what the
// machine offers (up to 8). A set `stop` ends the reading early (`stopped`).
PublishStatistics ReadPublishStatistics(const Text& programDir, const std::vector<StatisticsSite>& sites,
                                        const LocalTime& today, int days = 90, int threads = 0,
                                        const std::atomic<bool>* stop = nullptr);

// One series of the chart: a site's (or the others') posts per day over the
// last days.
struct PostsSeries {
  Text label;
  std::vector<int> perDay;
  int total = 0;
};

// The `top` busiest sites over the last `lastDays` days (most posts first,
// ties in list order, sites without posts left out), and one series "其它"
// for all the rest when there is any post in them.
std::vector<PostsSeries> BusiestSites(const PublishStatistics& stats, int lastDays, int top = 10);

// The table as CSV for spreadsheet programs: UTF-8 with a byte-order mark,
// CR LF; columns 站点, 合计, then one column per day of the last `lastDays`
// days, oldest first; a last row 合计 with the totals.
std::string StatisticsCsv(const PublishStatistics& stats, int lastDays);

}  // namespace pm
