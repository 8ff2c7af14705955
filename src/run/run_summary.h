#pragma once
// The run summary: one JSON file beside each run's log file
// ("日志/<start time>.json" beside "日志/<start time>.txt"), for a cron job
// or a monitoring system to read the night's outcome from:
//
//   {"state": "finished" | "stopped" | "running" | "crashed",
//    "start": "2026-12-24 08:30:00", "end": "2026-12-24 09:12:41" (null while running),
//    "mode": "independent" | "synchronous", "trigger": "button" | "scheduled",
//    "headless": false, "log": "2026-12-24 08-30-00.txt",
//    "published": 40, "failed": 2, "skipped": 3,
//    "host": "...", "pid": 1234,
//    "sites": [{"label": "a.com(admin)", "planned": 20, "posted": 18, "skipped": 0,
//               "failed": 2, "failures": ["..."], "log": "2026-12-24 08-30-00.txt"}, ...]}
//
// The file is written as "running" when the run starts and replaced, in one
// step (a temporary file renamed over it), when the run ends. A run that
// never reached its end (the process was killed, the machine lost power)
// leaves "running" behind; the next start of the program or of a run marks
// it "crashed" once the process that wrote it is gone.
#include <string>

#include "platform/text.h"

namespace pm {

class RunContext;

// "<log file without .txt>.json"; empty for an empty log path.
Text RunSummaryPath(const Text& logFilePath);

struct RunSummaryOrigin {
  bool synchronous = false;
  bool scheduled = false;
  bool headless = false;
};

// The summary of the run in `context` as JSON text (UTF-8). `ended` false
// writes it as running (no end time); `stopped` tells a stopped run from one
// that went to its end. Only the run's ticked sites are listed.
std::string RunSummaryJson(RunContext& context, const Text& logFilePath, const RunSummaryOrigin& origin,
                           const Text& start, bool ended, bool stopped);

// Writes it to RunSummaryPath(logFilePath), atomically; false when it could
// not be written (the run goes on: the summary never stops a run).
bool WriteRunSummary(RunContext& context, const Text& logFilePath, const RunSummaryOrigin& origin,
                     const Text& start, bool ended, bool stopped);

// Marks every summary in "日志/" of `programDir` that says "running" but
// whose process (on this host) is gone, or is this very process, as
// "crashed". Looks at the newest 50 summaries. Returns how many it marked.
int MarkCrashedRunSummaries(const Text& programDir);

}  // namespace pm
