// Publishing statistics over a prepared set of record files: posts per day
// and site, what counts as a post, the busiest sites and "其它", the CSV.
#include "stats/publish_statistics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/charset.h"
#include "run/publish_record.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

// A fixed day, so that the expected dates do not depend on when the test runs. The hour lies after
// the times Line writes, so posts of this date are not in the future.
const LocalTime kToday{.year = 2026, .month = 12, .day = 24, .hour = 21};

// One whole record line of seven tab-separated fields ending in CRLF. Only the last digit of n
// goes into the seconds, to keep them valid, while the path takes all of n and so stays different
// for each line.
std::string Line(const std::string& date, int n = 0) {
  return date + " 08:00:0" + std::to_string(n % 10) + "\t/sites/a/" + std::to_string(n) +
         ".txt\t120\t0123456789abcdef0123456789abcdef\t标题\tbiaoti\t3\r\n";
}
std::string Lines(const std::string& date, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Line(date, i);
  return text;
}

// Each test gets its own program directory. The record files are written under the names
// PublishRecordFileName makes from the label, the same names Site puts into the list, so a file
// and its listed site belong together by name alone.
class PublishStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    std::filesystem::create_directories(dir_.OsFile("发布记录"));
  }
  // Writes the record file the site with `label` keeps.
  void Record(const std::string& label, const std::string& text) {
    dir_.Write("发布记录/" + GbToUtf8(PublishRecordFileName(Utf8ToGb(label))), text);
  }
  static StatisticsSite Site(const std::string& label) {
    return {Utf8ToGb(label), {PublishRecordFileName(Utf8ToGb(label))}};
  }
  PublishStatistics Read(const std::vector<StatisticsSite>& sites, int days = 90) {
    return ReadPublishStatistics(Utf8ToGb(dir_.Path()), sites, kToday, days);
  }
  test::TempProgramDir dir_{"pm-stats"};
};

// Six lines count for a.com: 3 today, 1 yesterday and 2 on November 1, which lie within 90 days
// but not within 30. The four of old.example bring linesCounted to 10. Only two files are read,
// because b.com has none and the ".pending" file is passed over.
TEST_F(PublishStatisticsTest, CountsWholeLinesPerDayWithinTheDaysEndingToday) {
  Record("a.com(admin)", Lines("2026-12-24", 3) + Line("2026-12-23") + Lines("2026-11-01", 2) +
                             Line("2026-09-01") +                                    // before the 90 days
                             Line("2026-12-25") +                                    // tomorrow: a wrong clock
                             "2026-12-24 09:00:00\tno\tfields\r\n" +                 // damaged
                             "garbage line\r\n" + Line("2026-12-24").substr(0, 40));  // torn at the end
  dir_.Write("发布记录/" + GbToUtf8(PublishRecordFileName(Utf8ToGb("a.com(admin)"))) + ".pending", Line("2026-12-24"));
  dir_.Write("发布记录/old.example(admin).txt", Lines("2026-12-20", 4));  // no listed site keeps it
  const PublishStatistics stats = Read({Site("a.com(admin)"), Site("b.com(admin)")});

  ASSERT_EQ(stats.days.size(), 90u);
  EXPECT_EQ(stats.days.back(), "2026-12-24");
  // Today is one of the 90 days: 24 in December, 30 in November and 31 in October make 85, and the
  // last 5 reach back to September 26.
  EXPECT_EQ(stats.days.front(), "2026-09-26");
  EXPECT_EQ(stats.days[stats.days.size() - 25], "2026-11-30");  // across a month's end
  ASSERT_EQ(stats.sites.size(), 3u);
  const SitePostsPerDay& a = stats.sites[0];
  EXPECT_EQ(GbToUtf8(a.label), "a.com(admin)");
  EXPECT_EQ(a.perDay[89], 3);
  EXPECT_EQ(a.perDay[88], 1);
  EXPECT_EQ(a.Total(7), 4);
  EXPECT_EQ(a.Total(30), 4);
  EXPECT_EQ(a.Total(90), 6);
  EXPECT_EQ(stats.sites[1].Total(90), 0);  // a listed site without a record
  EXPECT_TRUE(stats.sites[1].listed);
  EXPECT_EQ(GbToUtf8(stats.sites[2].label), "old.example(admin)");
  EXPECT_FALSE(stats.sites[2].listed);
  EXPECT_EQ(stats.sites[2].Total(7), 4);
  EXPECT_EQ(stats.totalPerDay[89], 3);
  // Index 85 is four days before today, December 20. The posts of the site that is no longer
  // listed are part of the daily totals too.
  EXPECT_EQ(stats.totalPerDay[85], 4);
  EXPECT_EQ(stats.linesCounted, 10);
  EXPECT_EQ(stats.filesRead, 2);
}

// The two files add up to one series, 2 + 3 = 5. As both names belong to the listed site, neither
// file may come back as an unlisted site of its own, hence the single entry.
TEST_F(PublishStatisticsTest, ASiteKeptUnderTwoNamesCountsBoth) {
  dir_.Write("发布记录/new-name.txt", Lines("2026-12-24", 2));
  Record("a.com(admin)", Lines("2026-12-24", 3));
  StatisticsSite site = Site("a.com(admin)");
  site.fileNames.insert(site.fileNames.begin(), "new-name.txt");
  const PublishStatistics stats = Read({site}, 7);
  ASSERT_EQ(stats.sites.size(), 1u);
  EXPECT_EQ(stats.sites[0].Total(7), 5);
}

TEST_F(PublishStatisticsTest, ASiteRecordUnderItsInstallationNameAndItsFormerNameCountsOnce) {
  SiteConfig site;
  site.domain = "a.com";
  site.userName = "admin";
  site.adminDirectory = "manage";
  const TextList names = RecordFileNamesOf(site);
  // An ASSERT, because both names are used by index below.
  ASSERT_EQ(names.size(), 2u);
  dir_.Write("发布记录/" + GbToUtf8(names[0]), Lines("2026-12-24", 2));
  dir_.Write("发布记录/" + GbToUtf8(names[1]), Lines("2026-12-23", 1));
  const PublishStatistics stats = Read({{SiteLabel(site), names}}, 7);
  ASSERT_EQ(stats.sites.size(), 1u);  // neither file shows as a record of no listed site
  EXPECT_EQ(stats.sites[0].Total(7), 3);
}

// The week runs from December 18 to 24, so the posts of site 12 on the 17th fall just outside.
// Eleven sites then have posts: s11 down to s2 fill the ten places and s1 is left for the rest.
// Over 90 days s13 with 99 and s12 with 50 come first and push s3 and s2 into the rest as well,
// which makes 3 + 2 + 1 = 6.
TEST_F(PublishStatisticsTest, TheTenBusiestSitesAndOneSeriesForTheOthers) {
  std::vector<StatisticsSite> sites;
  for (int i = 1; i <= 13; ++i) {
    const std::string label = "s" + std::to_string(i) + ".com(admin)";
    sites.push_back(Site(label));
    // Site i posts i articles today; site 13 only long ago, site 12 an hour before the week.
    if (i <= 11) Record(label, Lines("2026-12-24", i));
    if (i == 12) Record(label, Lines("2026-12-17", 50));
    if (i == 13) Record(label, Lines("2026-10-01", 99));
  }
  const PublishStatistics stats = Read(sites);
  const std::vector<PostsSeries> week = BusiestSites(stats, 7);
  ASSERT_EQ(week.size(), 11u);
  EXPECT_EQ(GbToUtf8(week[0].label), "s11.com(admin)");
  EXPECT_EQ(week[0].total, 11);
  EXPECT_EQ(GbToUtf8(week[9].label), "s2.com(admin)");
  EXPECT_EQ(GbToUtf8(week[10].label), "其它");
  EXPECT_EQ(week[10].total, 1);  // s1 alone: s12 and s13 posted nothing this week
  ASSERT_EQ(week[10].perDay.size(), 7u);
  EXPECT_EQ(week[10].perDay[6], 1);

  const std::vector<PostsSeries> quarter = BusiestSites(stats, 90);
  EXPECT_EQ(GbToUtf8(quarter[0].label), "s13.com(admin)");
  EXPECT_EQ(GbToUtf8(quarter[1].label), "s12.com(admin)");
  EXPECT_EQ(GbToUtf8(quarter.back().label), "其它");
  EXPECT_EQ(quarter.back().total, 1 + 2 + 3);

  // Fewer sites than the top: no "其它".
  EXPECT_EQ(BusiestSites(stats, 7, 20).size(), 11u);
}

// The statistics cover 30 days but the CSV is asked for 7, so its columns are just the last week,
// oldest first. The byte order mark lets spreadsheet programs recognise UTF-8. The apostrophe
// before a label that starts with "=" makes them take it as text and not as a formula.
TEST_F(PublishStatisticsTest, CsvHasTheDaysAsColumnsAndATotalRow) {
  Record("a.com(admin)", Lines("2026-12-24", 2) + Line("2026-12-18"));
  Record("=cmd|x(admin)", Line("2026-12-20"));
  const PublishStatistics stats = Read({Site("a.com(admin)"), Site("=cmd|x(admin)")}, 30);
  const std::string csv = StatisticsCsv(stats, 7);
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "站点,合计,2026-12-18,2026-12-19,2026-12-20,2026-12-21,2026-12-22,2026-12-23,2026-12-24\r\n"
            "a.com(admin),3,1,0,0,0,0,0,2\r\n"
            "'=cmd|x(admin),1,0,0,1,0,0,0,0\r\n"
            "合计,4,1,0,1,0,0,0,2\r\n");
}

}  // namespace
}  // namespace pm
