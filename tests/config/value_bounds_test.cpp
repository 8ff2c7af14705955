#include "config/value_bounds.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/charset.h"

namespace pm {
namespace {

// Values no user means (a damaged file, a slip of the hand) fall back to
// the defaults with a line each; values a user could mean stay.
TEST(ValueBoundsTest, OutOfRangeCountsAndTimesFallBackToTheirDefaults) {
  SiteConfig site;
  site.keywordCountMin = 3;
  site.keywordCountMax = 5;
  site.aliasLettersMin = 2000000000;  // would hang the alias maker
  site.aliasLettersMax = 12;
  site.viewCountMax = -1;
  site.intervalMin = 1e30f;  // no pause at all, undefined in milliseconds
  site.intervalMax = std::numeric_limits<float>::quiet_NaN();
  site.updateQuantity = 20;
  std::vector<std::string> lines;
  BoundSiteValues(site, [&](const Text& line) { lines.push_back(GbToUtf8(line)); });
  EXPECT_EQ(site.keywordCountMin, 3);
  EXPECT_EQ(site.keywordCountMax, 5);
  EXPECT_EQ(site.aliasLettersMin, 0);
  EXPECT_EQ(site.aliasLettersMax, 12);
  EXPECT_EQ(site.viewCountMax, 0);
  EXPECT_EQ(site.intervalMin, 0.0f);
  EXPECT_EQ(site.intervalMax, 0.0f);
  EXPECT_EQ(site.updateQuantity, 20);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "浏览数2 -1 超出范围（0 至 100000000），已改用默认值 0");
  EXPECT_EQ(lines[1], "字母数1 2000000000 超出范围（0 至 64），已改用默认值 0");
  EXPECT_EQ(lines[2], "每篇间隔1 1e+30 超出范围（0 至 86400），已改用默认值 0");
  EXPECT_EQ(lines[3], "每篇间隔2 nan 超出范围（0 至 86400），已改用默认值 0");

  GlobalSettings global;
  global.sitesAtOnce = 300000;
  global.loopIntervalSeconds = 600;
  BoundGlobalSettings(global);
  EXPECT_EQ(global.sitesAtOnce, GlobalSettings{}.sitesAtOnce);
  EXPECT_EQ(global.loopIntervalSeconds, 600);
}

// Hundreds of sites with the same wild value make one short message.
TEST(ValueBoundsTest, TheMessageNamesTheFirstValuesAndCountsTheRest) {
  EXPECT_EQ(OutOfRangeMessage({}), "");
  const TextList notes = {"a", "b", "c"};
  EXPECT_EQ(GbToUtf8(OutOfRangeMessage(notes)), "以下数值超出范围，已改用默认值：\r\na\r\nb\r\nc");
  EXPECT_EQ(GbToUtf8(OutOfRangeMessage(notes, 2)), "以下数值超出范围，已改用默认值：\r\na\r\nb\r\n……另有 1 项");
}

}  // namespace
}  // namespace pm
