#pragma once
// Reading a site's categories from the category drop-down of its
// article-adding page.
//
// TWCMS writes the drop-down as one "select" named and id'ed "cid": a prompt
// option with value 0, then every category in tree order, each label led by
// one full-width space per level below the top and the tree prefix "|─";
// categories that take no articles (channels) are disabled options.
#include <functional>
#include <vector>

#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

// One category option of the page.
struct CategoryEntry {
  int id = 0;              // the option's value; never 0
  Text name;               // the label, references decoded, prefix and spaces removed
  int depth = 1;           // 1 + the full-width spaces of the decoded label
  bool selectable = true;  // false for a disabled option
  int parent = -1;         // index of the parent entry, -1 for the top level
};

// Asked before each step that may take long; false ends the reading there.
using KeepReading = std::function<bool()>;

// The categories of the first "select" whose id or name is "cid" (letter case
// ignored) in `page`, in page order. `keepReading` (when given) is called
// before each option; when it says no, the walk ends and `*stopped` is set.
// An option whose value is 0 or no number adds nothing.
//
// Parents: an entry goes under the nearest earlier entry one level up. An
// entry indented more than one level deeper than the entry before it, or one
// with no earlier entry one level up (the first entry indented, say), goes
// under the nearest earlier entry that is less deep, or to the top level when
// there is none. Every entry is placed as it is read.
std::vector<CategoryEntry> ParseCategoryOptions(const Text& page, const KeepReading& keepReading = {},
                                                bool* stopped = nullptr);

struct CategoryListResult {
  bool loggedIn = false;  // the site accepted the session's credentials
  LoginFailure loginFailure;  // why not, when it did not
  bool pageRead = false;  // the article-adding page arrived with its category drop-down and was walked
  bool stopped = false;   // `keepReading` said no; `entries` holds what was read until then
  std::vector<CategoryEntry> entries;
};

// Logs in with `session` (one attempt; a failure leaves the login failure
// file in `programDir`), fetches the article-adding page with the current
// access method and parses its categories. `keepReading` is asked after the
// login, after the page arrived and before each option. Nothing on screen is
// touched; runs on the calling thread.
CategoryListResult ReadSiteCategories(AdminSession& session, const Text& programDir,
                                      const KeepReading& keepReading = {});

}  // namespace pm
