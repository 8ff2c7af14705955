#pragma once
// Fire-and-forget requests that bring a site's derived data up to date. Their
// answers are not examined: a site that rejects them is not noticed.
#include "twcms/admin_session.h"
#include "twcms/run_log_sink.h"

namespace pm {

// Logs "刷新XML地图.." for the site at `sitePosition`, then asks the site to
// regenerate its XML sitemap.
void RefreshSitemap(AdminSession& session, int sitePosition, RunLogSink& log);

// Rebuilds the category and table counts, then clears the caches (the second
// request is sent whatever the first returned).
void RebuildAndClearCache(AdminSession& session);

}  // namespace pm
