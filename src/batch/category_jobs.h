#pragma once
// The categories of a batch creation: the jobs read from a typed list or from
// files named by their parent id, the fields of a category line with their
// defaults, and how the jobs are dealt to the sites.
#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "twcms/site_edits.h"

namespace pm {

// One category to create: its parent id as decimal text and its line.
struct CategoryJob {
  Text parentId;
  Text line;
  bool operator==(const CategoryJob&) const = default;
};

// The lines of a list; a line ends at LF (a CR before it is dropped), so
// files written with either line break read alike. Empty lines are left out:
// TWCMS refuses a category without a name, and an empty line is never meant
// as one.
TextList ListLines(const Text& text);

// Jobs from the typed list, each under `parentIdText` read as a number.
std::vector<CategoryJob> JobsFromList(const Text& list, const Text& parentIdText);
// The instructions the category list is entered under.
Text CategoryListPrompt();
// Jobs from files: the parent id is the number of the file name without
// folder and extension (12.txt gives 12, a name that is no number 0); the
// bytes are taken as GBK text. Files that cannot be read give no jobs.
std::vector<CategoryJob> JobsFromFiles(const TextList& paths);

// The alias a category gets when its line leaves it empty: the pinyin of the
// name, lower case, whole readings, keeping only the ASCII letters, digits
// and "_" that TWCMS accepts in an alias.
Text DefaultCategoryAlias(const Text& name);

// The eight fields of `line` ("|" between them, later fields ignored) with
// the defaults for missing or empty ones, taken from the name as typed.
// `type` 0 is "列表" (list template article_list.htm), 1 "频道"
// (article_index.htm).
CategoryFields FieldsOfLine(const Text& line, int type, const Text& parentId);

// Deals the jobs to the sites of one operation. Mode 0 gives every site every
// job. Mode 1 gives each site up to its quota of jobs from a position that
// goes on from site to site, wrapping from the last job to the first, never
// more jobs than the list holds.
class JobDealer {
 public:
  JobDealer(int jobCount, int mode) : count_(jobCount), mode_(mode) {}
  // The 0-based job index of the `k`-th take (from 0) of a site with
  // `quota`, or -1 when the site has taken all it gets.
  int Next(int k, int quota);

 private:
  int count_;
  int mode_;
  int position_ = 0;  // 1-based position of the last job dealt; 0 before the first
};

}  // namespace pm
