// Summaries left "running" by a program that is gone are marked "crashed";
// those of a live process, of another machine or already ended are not.
#include "run/run_summary.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "support/temp_program_dir.h"

// POSIX leaves this declaration to the program. It has to stand outside namespace pm, or it would
// name a different variable from the one the C library defines.
extern char** environ;

namespace pm {
namespace {

std::string Host() {
  // The zeroed buffer and the length one short of its size keep the name terminated even if
  // gethostname cuts a long name without ending it.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// The id of a process that has ended.
qint64 GonePid() {
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>("true"), nullptr};
  EXPECT_EQ(::posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ), 0);
  // The child must be waited for, not just left to end: an ended child that nobody has collected
  // keeps its process id and could still pass for a living process.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A summary changes only if it says "running", names this host, and its process is either gone or
// this very one. A process id means nothing on another machine, so the summary from elsewhere
// stays as it is even though its id is gone here.
TEST(RunSummaryFiles, LeftoverRunningSummariesOfGoneProcessesBecomeCrashed) {
  test::TempProgramDir dir;
  std::filesystem::create_directories(dir.OsFile("日志"));
  struct Case {
    const char* name;
    const char* state;
    std::string host;
    qint64 pid;
    const char* after;
  };
  const Case cases[] = {
      {"2026-12-01 08-30-00.json", "running", Host(), GonePid(), "crashed"},
      {"2026-12-02 08-30-00.json", "running", Host(), ::getpid(), "crashed"},  // this process runs no run
      {"2026-12-03 08-30-00.json", "running", Host(), ::getppid(), "running"},  // alive
      {"2026-12-04 08-30-00.json", "running", Host() + "-elsewhere", GonePid(), "running"},
      {"2026-12-05 08-30-00.json", "finished", Host(), GonePid(), "finished"},
      {"2026-12-06 08-30-00.json", "stopped", Host(), GonePid(), "stopped"},
  };
  for (const Case& c : cases) {
    QJsonObject root;
    root.insert("state", c.state);
    root.insert("host", QString::fromStdString(c.host));
    root.insert("pid", c.pid);
    root.insert("start", "2026-12-01 08:30:00");
    dir.Write(std::string("日志/") + c.name, QJsonDocument(root).toJson().toStdString());
  }
  // A file that does not parse as JSON must neither stop the scan nor add to the count, so the
  // result stays at the two summaries marked.
  dir.Write("日志/2026-12-07 08-30-00.json", "{ torn");
  EXPECT_EQ(MarkCrashedRunSummaries(Utf8ToGb(dir.Path())), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject root =
        QJsonDocument::fromJson(QByteArray::fromStdString(dir.Read(std::string("日志/") + c.name))).object();
    EXPECT_EQ(root.value("state").toString().toStdString(), c.after);
    EXPECT_EQ(root.value("start").toString(), "2026-12-01 08:30:00");  // the rest kept
    // The extra key goes only into summaries this call has marked. Its absence from the others
    // shows that they were not given it along the way.
    EXPECT_EQ(root.contains("noticed"), std::string(c.after) == "crashed" && std::string(c.state) == "running");
  }
  EXPECT_EQ(MarkCrashedRunSummaries(Utf8ToGb(dir.Path())), 0);  // once is enough
}

// Only the extension changes. An empty log path gives an empty result rather than a bare ".json",
// so a run without a log file gets no stray summary name.
TEST(RunSummaryFiles, TheSummarySitsBesideTheLogFile) {
  EXPECT_EQ(RunSummaryPath("/p/日志/2026-12-24 08-30-00.txt"), "/p/日志/2026-12-24 08-30-00.json");
  EXPECT_EQ(RunSummaryPath(""), "");
}

}  // namespace
}  // namespace pm
