#include "twcms/maintenance.h"

#include "net/http_engine.h"
#include "platform/byte_decoder.h"

namespace pm {

namespace {

void Post(AdminSession& session, std::string_view route, const Text& form) {
  int mode = kCharsetDetect;
  session.engine.Request(session.Method(), AdminUrl(session, route), form, mode, time_limit::kMaintenance);
}

}  // namespace

void RefreshSitemap(AdminSession& session, int sitePosition, RunLogSink& log) {
  static const Text kMessage = Gb("刷新XML地图..");
  log.LogLine(sitePosition, kMessage);
  Post(session, route::kSitemap, "process_sitemap=on");
}

void RebuildAndClearCache(AdminSession& session) {
  Post(session, route::kRebuild, "re_cate=1&re_table=1");
  // TWCMS 2.0 clears its caches for runtime_db / runtime_file and answers the
  // older dbcache / filecache without clearing anything: send both.
  Post(session, route::kClearCache, "dbcache=1&filecache=1&runtime_db=1&runtime_file=1");
}

}  // namespace pm
