#pragma once
// The program without a window. `--run` publishes once for the ticked sites
// and `--scheduled` keeps the scheduler's task going until a signal; both on
// the settings of the program directory, with the main window built (its
// controls hold the settings the run reads) but never shown.
#include <functional>

#include "platform/text.h"

namespace pm {

struct CommandLine;
class SiteList;

// What the exit status of a run is made of.
struct RunTally {
  int sitesTicked = 0;     // enabled sites of the list
  int sitesPrepared = 0;   // of those: logged in and found article files
  int articlesFailed = 0;  // posts that did not go out
};
// The counts of the run that last went over `sites`.
RunTally TallyOfLastRun(const SiteList& sites, int articlesFailed);

// 2 when no site could be prepared (none ticked included); 1 when a post
// failed or a ticked site could not be prepared; 0 otherwise.
int HeadlessExitCode(const RunTally& tally);

// Runs `line.mode` (Run or Scheduled) with the QApplication up; returns the
// exit status. Log lines go to standard output (UTF-8, one per line), notices
// (message boxes, refusals) to standard error.
// With `--allow-poweroff` the power-off is the system's.
int RunHeadless(const CommandLine& line, const Text& programDir);
// The same with the power-off carried out by `powerOff` (with `--allow-poweroff` only).
int RunHeadless(const CommandLine& line, const Text& programDir, std::function<bool()> powerOff);

}  // namespace pm
