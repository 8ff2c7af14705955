/*
 * Runs the sitemap refresh and the rebuild-then-clear-cache step against a fake site, and judges
 * them by the requests it recorded and by what changed there. Each test logs in and then empties
 * the request record, so that the login's own traffic does not appear in the compared route lists.
 */
#include <gtest/gtest.h>

#include "twcms/maintenance.h"
#include "twcms/twcms_test_support.h"

namespace pm::test {
namespace {

class MaintenanceTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    site_.Start();
    session_ = SessionFor(site_, GetParam());
  }

  TempProgramDir dir_;
  FakeTwcms site_;
  AdminSession session_;
};

TEST_P(MaintenanceTest, RequestsTheirOrderAndForms) {
  ASSERT_TRUE(Login(session_, dir_.Path()));
  site_.ClearRequests();
  RecordingLog log;
  RefreshSitemap(session_, 3, log);
  RebuildAndClearCache(session_);

  EXPECT_EQ(log.lines, (std::vector<std::pair<int, std::string>>{{3, "刷新XML地图.."}}));
  EXPECT_EQ(site_.Routes(),
            (std::vector<std::string>{"sitemap-index-ajax-1", "tool-rebuild-ajax-1", "tool-index-ajax-1"}));
  const auto requests = site_.Requests();
  // Paired by index with the three routes above: a request added or moved there needs its body in
  // the same position here.
  const char* bodies[] = {"process_sitemap=on", "re_cate=1&re_table=1",
                          "dbcache=1&filecache=1&runtime_db=1&runtime_file=1"};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].route);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].body, bodies[i]);
  }
  EXPECT_EQ(site_.RebuildCount(), 1);
  EXPECT_EQ(site_.CacheClearCount(), 1);  // the caches really were cleared
}

TEST_P(MaintenanceTest, RejectionsAndSilenceGoUnnoticed) {
  // A session the site has dropped still sends both kinds of request.
  ASSERT_TRUE(Login(session_, dir_.Path()));
  site_.ExpireSessions();
  // The rebuild gets an empty answer, yet the cache request is still expected after it.
  site_.SetFault("tool-rebuild-ajax-1", FakeFault::Answer(""));
  site_.ClearRequests();
  RecordingLog log;
  RefreshSitemap(session_, 1, log);
  RebuildAndClearCache(session_);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(site_.Routes(),
            (std::vector<std::string>{"sitemap-index-ajax-1", "tool-rebuild-ajax-1", "tool-index-ajax-1"}));
  // The requests arrived, but with the login expired the site cleared nothing.
  EXPECT_EQ(site_.CacheClearCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, MaintenanceTest, ::testing::Values(0, 1), MethodName);

}  // namespace
}  // namespace pm::test
