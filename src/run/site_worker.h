#pragma once
// One site's share of a run: preparation (login, listing, the site's lists),
// the body of its own thread in the independent mode, and its end.
#include "platform/text.h"
#include "run/run_state.h"

namespace pm {

// Checks the site's settings, logs in (three tries), lists its article files
// and splits its keyword, tag, author and category settings. Attempt 0 is the
// synchronous mode's, 1 to 3 the worker's passes. True when the site is
// ready; false when it has been finished (or the run stops).
bool PrepareSite(RunContext& run, int position, int attempt);

// The site's thread in the independent mode: up to three passes of
// preparation and publishing; a pass ends early after five failed publishes
// in a row. Returns when the site has finished.
void RunSiteWorker(RunContext& run, int position);

// Ends the site's part of the run, once: greys its row, refreshes the site's
// sitemap (when it logged in and the run is not stopping) and logs its count
// when it was started. Only the thread that runs the site calls it.
void FinishSite(RunContext& run, int position);

// A multi-line setting as a list: cut at CR LF, an empty line kept, a final
// CR LF adding nothing; an empty text gives an empty list.
TextList SplitGroup(const Text& text);
// The chosen category ids ("12,15"): every piece read as a whole number.
std::vector<int> ParseCategoryIds(const Text& text);

}  // namespace pm
