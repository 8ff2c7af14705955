/*
 * Turns the argument list into one CommandLine value and answers those that need no start. Parsing
 * goes in three steps: a loop collects flags and values, a block of checks refuses combinations
 * that contradict each other, and a final chain picks the single mode. A refusal leaves at the
 * first problem found and travels as text in `error`. AnswerWithoutStarting then reads that value,
 * `error` before `mode`, and either prints something and gives an exit status or lets the program
 * start.
 */
#include "headless/command_line.h"

#include <cstdio>
#include <string_view>

#include "platform/version.h"

namespace pm {

namespace {

// Builds on a fresh CommandLine, so nothing parsed so far gets out with the refusal. Its mode is
// still the default Window, which is why callers must look at `error` before `mode`.
CommandLine Refused(std::string why) {
  CommandLine refused;
  refused.error = std::move(why);
  return refused;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // The mode flags stay apart from `line.mode` until every argument is read, so the order of
  // options does not matter. The two "given" flags catch a repeated option that carries a value;
  // repeating a plain switch changes nothing.
  bool run = false, scheduled = false, check = false, help = false, version = false, dirGiven = false,
       shardGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--run") {
      run = true;
    } else if (arg == "--dry-run") {
      line.dryRun = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--scheduled") {
      scheduled = true;
    } else if (arg == "--find-files") {
      line.findFiles = true;
    } else if (arg == "--allow-poweroff") {
      line.allowPoweroff = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--dir" || arg.starts_with("--dir=")) {
      if (dirGiven) return Refused("--dir given twice");
      dirGiven = true;
      if (arg == "--dir") {
        // Checked before `++i`, which would otherwise step past the end of `args`. The next
        // argument is taken as it stands, even when it begins with a dash.
        if (i + 1 == args.size()) return Refused("--dir needs a directory");
        line.dir = args[++i];
      } else {
        // 6 is the length of "--dir=": "--dir=/srv/mill" gives "/srv/mill", and a bare "--dir="
        // gives an empty string, refused just below.
        line.dir = std::string(arg.substr(6));
      }
      if (line.dir.empty()) return Refused("--dir needs a directory");
    } else if (arg == "--shard" || arg.starts_with("--shard=")) {
      if (shardGiven) return Refused("--shard given twice");
      shardGiven = true;
      std::string_view value;
      if (arg == "--shard") {
        if (i + 1 == args.size()) return Refused("--shard needs K/N");
        // A view into `args`, not into a temporary, so it is still valid when the refusal below
        // quotes it.
        value = args[++i];
      } else {
        value = arg.substr(8);
      }
      line.shard = ParseShard(value);
      if (!line.shard) {
        return Refused("--shard needs K/N with 0 <= K < N <= " + std::to_string(kMaxShards) + ", not '" +
                       std::string(value) + "'");
      }
    } else if (arg.starts_with("-")) {
      // Also catches near misses such as "--run=1" or "--directory", since switches must match
      // exactly and values need the "=" form.
      return Refused("unknown option '" + std::string(arg) + "'");
    } else {
      return Refused("unexpected argument '" + std::string(arg) + "'");
    }
  }
  // Has to come before the next line sets `run`; otherwise the refusal would name --run, which the
  // user never typed.
  if (line.dryRun && scheduled) return Refused("--dry-run and --scheduled exclude each other");
  // From here a dry run counts as a run in every check and ends in mode Run, told apart by
  // `dryRun` alone.
  run = run || line.dryRun;
  if (run && scheduled) return Refused("--run and --scheduled exclude each other");
  if (check && (run || scheduled)) return Refused("--check excludes --run, --dry-run and --scheduled");
  if (check && line.allowPoweroff) return Refused("--allow-poweroff does not go with --check");
  // This refuses --find-files with --scheduled too, and even with --help, because the checks run
  // before the mode is chosen.
  if (line.findFiles && !run && !check) return Refused("--find-files only goes with --run or --check");
  if (line.shard && !run && !check) return Refused("--shard only goes with --run, --dry-run or --check");
  if (line.allowPoweroff && !run && !scheduled) {
    return Refused("--allow-poweroff only goes with --run or --scheduled");
  }
  // Help wins over version, and both win over the rest: "--run --help" just prints the help. At
  // most one of check, run and scheduled is still set here, so their order does not matter. With
  // none set, the default Window stays.
  if (help) {
    line.mode = LaunchMode::Help;
  } else if (version) {
    line.mode = LaunchMode::Version;
  } else if (check) {
    line.mode = LaunchMode::Check;
  } else if (run) {
    line.mode = LaunchMode::Run;
  } else if (scheduled) {
    line.mode = LaunchMode::Scheduled;
  }
  return line;
}

bool IsHeadlessMode(LaunchMode mode) {
  return mode == LaunchMode::Run || mode == LaunchMode::Scheduled || mode == LaunchMode::Check;
}

// The refusal is tested first because a refused value carries the default mode and would otherwise
// open the window. A status of 0 is an answer too, so callers must test whether a value is
// present, not whether it is zero.
std::optional<int> AnswerWithoutStarting(const CommandLine& line) {
  if (!line.error.empty()) {
    std::fprintf(stderr, "pressmill: %s\nTry 'pressmill --help'.\n", line.error.c_str());
    return kExitBadStart;
  }
  if (line.mode == LaunchMode::Help) {
    std::fputs(UsageText("pressmill").c_str(), stdout);
    return 0;
  }
  if (line.mode == LaunchMode::Version) {
    std::printf("%s\n", VersionText().c_str());
    return 0;
  }
  return std::nullopt;
}

// Plain text that nothing ties to the parser: a change to an option, an allowed combination or an
// ExitCode value has to be repeated here by hand.
std::string UsageText(const std::string& programName) {
  return "Usage: " + programName +
         " [--dir PATH] [--run [--find-files] | --dry-run [--find-files] | --scheduled |\n"
         "       --check [--find-files]] [--shard K/N] [--allow-poweroff]\n"
         "\n"
         "Without --run or --scheduled the main window opens.\n"
         "\n"
         "  --run             publish once for the ticked sites, as the start button\n"
         "                    does, without a window; the log goes to standard output\n"
         "                    and to the run's log file; SIGINT or SIGTERM stops it\n"
         "  --dry-run         the same run as a preview: no login, no post, nothing\n"
         "                    deleted, no publish record; every article is shown as it\n"
         "                    would go out (site, file, title, alias, keywords, tags,\n"
         "                    author, category, the first 100 characters of the body)\n"
         "  --find-files      with --run: list article files as the start button's\n"
         "                    right click does\n"
         "  --scheduled       keep the scheduler going without a window: a run starts\n"
         "                    at every ticked time point until SIGINT or SIGTERM\n"
         "  --check           check the ticked sites without posting: admin reachable\n"
         "                    (time to first byte), HTTPS certificate, login, chosen\n"
         "                    categories, article folder; one tab-separated line per\n"
         "                    site on standard output: position, site, state (正常,\n"
         "                    需注意, 失败), first byte ms, certificate days left, login,\n"
         "                    article files, reasons (- where nothing was measured)\n"
         "  --shard K/N       with --run, --dry-run or --check: only the ticked sites\n"
         "                    of shard K (0 to N-1) of N, by a stable hash of the site's\n"
         "                    domain and admin folder; shards of one program directory\n"
         "                    may run at once, each with its own log file, the\n"
         "                    settings only read\n"
         "  --allow-poweroff  carry out \"更新完成自动关机\" after a headless run\n"
         "                    (ignored without this option)\n"
         "  --dir PATH        the program directory (settings, logs, time points);\n"
         "                    created when missing\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "Exit status of --run: 0 every article went out, 1 some failed, 2 no site\n"
         "could be prepared, 3 bad arguments or unusable settings.\n"
         "Exit status of --check: 0 every site is fine, 1 some are not, 2 no site is\n"
         "ticked, 3 bad arguments or unusable settings.\n";
}

std::string VersionText() { return std::string("Tovrik·Pressmill ") + ProgramVersion(); }

}  // namespace pm
