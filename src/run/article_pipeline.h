#pragma once
// One article step of a site: the next article file, at random, becomes one
// post.
#include "run/run_state.h"

namespace pm {

// Takes the site's next file, builds the post from it and the site's
// settings, publishes it (with repeats when the retry box is ticked), logs
// and counts the outcome, deletes the published file when asked to, applies
// the quota and, unless `synchronous`, pauses. Ends the site when its files,
// the run or the site was stopped. False only when the site has now failed
// five publishes in a row.
bool PublishNextArticle(RunContext& run, int position, bool synchronous);

}  // namespace pm
