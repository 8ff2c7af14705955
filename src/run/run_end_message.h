#pragma once
// What the end of a run tells the operator in its closing message: how many
// articles went out, and, when that is not the whole story, that the run was
// stopped, which sites fell short, or that no site could start at all.
#include "platform/text.h"

namespace pm {

struct RunEndFacts {
  bool stopped = false;  // the stop button (or a stop request) ended it
  int published = 0;
  int failedPosts = 0;
  int ticked = 0;          // sites that took part
  int started = 0;         // of those, sites that logged in and listed articles
  TextList fellShort;      // labels of the sites that fell short, in list order
  double elapsedMs = 0;
};

// The message: "更新完成！总更新了 N 篇文章，更新耗费 T" for a run where nothing
// went wrong; "已停止更新！…" after a stop; "更新未能进行：…" when no ticked
// site could start; and a line naming the sites that fell short (the first
// five, then their count) and the failed posts.
Text RunEndMessage(const RunEndFacts& facts);

}  // namespace pm
