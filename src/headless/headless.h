#pragma once
// The program without a window. `--run` publishes once for the ticked sites
// (`--check` looks at them) and `--scheduled` starts a run at every ticked
// time point of the time-points file until a signal; all on the settings file
// of the program directory, read into the typed settings. No window is built.
#include <functional>

#include "platform/text.h"

namespace pm {

struct CommandLine;
class SiteList;

// What the exit status of a run is made of.
struct RunTally {
  int sitesTicked = 0;    // enabled sites of the list
  int sitesPrepared = 0;  // of those: logged in and found article files
  // Files that failed or could not be read ("文章不存在") and did not go
  // out later in the run (an article that failed in one pass and went out
  // in the next is a success).
  int articlesUnposted = 0;
  // Prepared sites that did not get through what they listed: stopped (the
  // run or the site) before their files were used up or their quota
  // reached, or stopped because their publish record could not be written.
  int sitesShort = 0;
  bool stopped = false;  // a stop signal came during the run
};
// The counts of the run that last went over `sites`.
RunTally TallyOfLastRun(const SiteList& sites);

// 2 when no site could be prepared (none ticked included) and no stop cut
// the preparation short; 1 when an article
// the run listed did not go out (see RunTally) or a ticked site could not be
// prepared; 0 otherwise: every article the run listed went out.
int HeadlessExitCode(const RunTally& tally);

// Runs `line.mode` (Run, Check or Scheduled) with the Qt application up
// (a QCoreApplication is enough); returns the
// exit status. Log lines go to standard output (UTF-8, one per line), notices
// (message boxes, refusals) to standard error.
// With `--allow-poweroff` the power-off is the system's.
int RunHeadless(const CommandLine& line, const Text& programDir);
// The same with the power-off carried out by `powerOff` (with `--allow-poweroff` only).
int RunHeadless(const CommandLine& line, const Text& programDir, std::function<bool()> powerOff);

// True while the shutdown countdown of `--run` (with "更新完成自动关机" and
// `--allow-poweroff`) is under way.
bool HeadlessCountdownUnderWay();

}  // namespace pm
