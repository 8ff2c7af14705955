#pragma once
// The program's command line: how it was asked to start.
//
// Without arguments the program opens its main window. `--run` publishes once
// for the ticked sites without a window and exits; `--scheduled` keeps the
// scheduler going without a window until a signal stops it. Arguments are
// the process's own bytes (UTF-8 on Linux); nothing here touches the disk.
#include <optional>
#include <string>
#include <vector>

#include "run/site_shard.h"

namespace pm {

enum class LaunchMode { Window, Run, Scheduled, Check, Help, Version };

struct CommandLine {
  LaunchMode mode = LaunchMode::Window;
  // `--find-files`: the listing of the start button's right click.
  bool findFiles = false;
  // `--dry-run` (mode Run): the run previews, as the button "预览发布" does:
  // no login, no post, no file deleted, no record written.
  bool dryRun = false;
  // `--allow-poweroff`: a headless run may carry out "更新完成自动关机".
  bool allowPoweroff = false;
  // `--shard K/N` (or `--shard=K/N`, with --run, --dry-run or --check): only
  // the ticked sites of shard K of N; absent: every ticked site.
  std::optional<Shard> shard;
  // `--dir PATH` (or `--dir=PATH`) as given; empty when absent.
  std::string dir;
  // Why the arguments were refused; empty when they were accepted.
  std::string error;
};

// Exit codes of the program. A headless run ends with Published, SomeFailed
// or NothingPrepared; a check with 0 when every site is fine, 1 when some
// are not, 2 when no site is ticked; BadStart covers refused arguments and a
// program directory or settings file that cannot be used.
enum ExitCode : int {
  kExitPublished = 0,
  kExitSomeFailed = 1,
  kExitNothingPrepared = 2,
  kExitBadStart = 3,
};

// `args` without the program name. Never fails: a refused command line comes
// back with `error` set and the other fields unspecified.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// True for the modes without a window (Run, Scheduled, Check).
bool IsHeadlessMode(LaunchMode mode);

// A command line that asks for nothing to be started (refused, `--help`,
// `--version`) is answered here, on standard output or error, and its exit
// status comes back; empty for one that starts the program.
std::optional<int> AnswerWithoutStarting(const CommandLine& line);

// What `--help` prints, and `--version` ("<name> <version>").
std::string UsageText(const std::string& programName);
std::string VersionText();

}  // namespace pm
