// The command line: accepted forms and refused ones.
#include "headless/command_line.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using Args = std::vector<std::string>;

// A row states all the checked fields, so options left out of the arguments must come back at
// their defaults: an empty argument list gives Window, both flags false and an empty dir. The rows
// also hold that argument order does not matter, that --dir takes its value as the next argument
// or after "=", and that --help and --version win over a run mode beside them.
TEST(CommandLineTest, AcceptedFormsGiveModeAndOptions) {
  struct Case {
    Args args;
    LaunchMode mode;
    bool findFiles;
    bool allowPoweroff;
    std::string dir;
  };
  const Case cases[] = {
      {{}, LaunchMode::Window, false, false, ""},
      {{"--dir", "/srv/sites"}, LaunchMode::Window, false, false, "/srv/sites"},
      {{"--run"}, LaunchMode::Run, false, false, ""},
      {{"--run", "--find-files"}, LaunchMode::Run, true, false, ""},
      {{"--find-files", "--dir=站群", "--run"}, LaunchMode::Run, true, false, "站群"},
      {{"--run", "--allow-poweroff"}, LaunchMode::Run, false, true, ""},
      {{"--check", "--dir", "/srv/sites"}, LaunchMode::Check, false, false, "/srv/sites"},
      {{"--find-files", "--check"}, LaunchMode::Check, true, false, ""},
      {{"--scheduled", "--allow-poweroff"}, LaunchMode::Scheduled, false, true, ""},
      {{"--help"}, LaunchMode::Help, false, false, ""},
      {{"-h", "--run"}, LaunchMode::Help, false, false, ""},
      {{"--version", "--scheduled"}, LaunchMode::Version, false, false, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    // The checks below are shared by all rows, so the trace is what tells which arguments a
    // failure belongs to.
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.findFiles, c.findFiles);
    EXPECT_EQ(line.allowPoweroff, c.allowPoweroff);
    EXPECT_EQ(line.dir, c.dir);
  }
}

// A preview has no launch mode of its own: --dry-run alone already gives Run, which is why
// --find-files is accepted beside it. Code that acts on Run therefore has to look at dryRun too.
TEST(CommandLineTest, DryRunIsARunThatPreviews) {
  for (const Args& args : {Args{"--dry-run"}, Args{"--run", "--dry-run"}, Args{"--dry-run", "--find-files"}}) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.error, "") << testing::PrintToString(args);
    EXPECT_EQ(line.mode, LaunchMode::Run);
    EXPECT_TRUE(line.dryRun);
  }
  EXPECT_FALSE(ParseCommandLine({"--run"}).dryRun);
  // The message names the option that was typed, not the --run it implies.
  EXPECT_EQ(ParseCommandLine({"--dry-run", "--scheduled"}).error, "--dry-run and --scheduled exclude each other");
}

// K counts from zero, so 0/1 is the whole list and 3/4 the last of four; 9999/10000 is the upper
// limit of both numbers.
TEST(CommandLineTest, ShardGoesWithRunPreviewAndCheck) {
  struct Case {
    Args args;
    LaunchMode mode;
    Shard shard;
  };
  const Case cases[] = {
      {{"--run", "--shard", "0/1"}, LaunchMode::Run, {0, 1}},
      {{"--shard=3/4", "--dry-run"}, LaunchMode::Run, {3, 4}},
      {{"--check", "--shard", "9999/10000"}, LaunchMode::Check, {9999, 10000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ParseCommandLine(c.args);
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.mode, c.mode);
    // An assertion, because the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(line.shard.has_value());
    EXPECT_EQ(*line.shard, c.shard);
  }
  // Without the option the shard stays empty instead of becoming 0/1.
  EXPECT_FALSE(ParseCommandLine({"--run"}).shard.has_value());
  // Each value breaks one rule: 4/4 has K equal to N, 0/10001 is one past the limit, and "+1/4"
  // and "1 /2" would slip through a lenient number parser such as strtol.
  const char* const malformed[] = {"4/4", "1/0", "-1/4", "+1/4", "a/2", "1/", "/2", "1 /2", "1/2/3", "12", "0/10001", ""};
  for (const char* value : malformed) {
    SCOPED_TRACE(value);
    // An empty value counts as given, so it gets this long message with '' at its end; --shard as
    // the last argument gets the short one in the next test.
    EXPECT_EQ(ParseCommandLine({"--run", "--shard", value}).error,
              std::string("--shard needs K/N with 0 <= K < N <= 10000, not '") + value + "'");
    EXPECT_FALSE(ParseShard(value).has_value());
  }
}

// The texts are compared whole, so a reworded message has to be changed here as well. Swapping two
// conflicting options must not change the message, and both spellings of --dir or --shard count
// towards "given twice".
TEST(CommandLineTest, RefusedFormsSayWhy) {
  struct Case {
    Args args;
    std::string error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-platform", "xcb"}, "unknown option '-platform'"},
      {{"sites.ini"}, "unexpected argument 'sites.ini'"},
      {{"--run", "--scheduled"}, "--run and --scheduled exclude each other"},
      {{"--find-files"}, "--find-files only goes with --run or --check"},
      {{"--scheduled", "--find-files"}, "--find-files only goes with --run or --check"},
      {{"--check", "--run"}, "--check excludes --run, --dry-run and --scheduled"},
      {{"--dry-run", "--check"}, "--check excludes --run, --dry-run and --scheduled"},
      {{"--check", "--scheduled"}, "--check excludes --run, --dry-run and --scheduled"},
      {{"--check", "--allow-poweroff"}, "--allow-poweroff does not go with --check"},
      {{"--allow-poweroff"}, "--allow-poweroff only goes with --run or --scheduled"},
      {{"--run", "--dir"}, "--dir needs a directory"},
      {{"--dir="}, "--dir needs a directory"},
      {{"--dir", ""}, "--dir needs a directory"},
      {{"--dir", "a", "--dir=b"}, "--dir given twice"},
      {{"--shard", "0/2"}, "--shard only goes with --run, --dry-run or --check"},
      {{"--scheduled", "--shard", "0/2"}, "--shard only goes with --run, --dry-run or --check"},
      {{"--run", "--shard"}, "--shard needs K/N"},
      {{"--run", "--shard=0/2", "--shard", "1/2"}, "--shard given twice"},
      // A refused argument is refused even beside --help.
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Only the error is checked; what the other fields hold after a refusal is left open.
    EXPECT_EQ(ParseCommandLine(c.args).error, c.error);
  }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndVersionTheProgram) {
  const std::string usage = UsageText("pressmill");
  for (const char* option :
       {"--run", "--find-files", "--scheduled", "--allow-poweroff", "--shard K/N", "--dir PATH", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // "begins with". The version check below works the same way and leaves everything after "1."
  // free.
  EXPECT_EQ(usage.rfind("Usage: pressmill ", 0), 0u);
  EXPECT_EQ(VersionText().rfind("Tovrik·Pressmill 1.", 0), 0u) << VersionText();
}

}  // namespace
}  // namespace pm
