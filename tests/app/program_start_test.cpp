// The program started from a shell: what it prints and the status it ends with.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/temp_program_dir.h"

namespace pm {
namespace {

// The -1 stands for a program that did not exit normally, so a crash cannot pass for one of the
// expected statuses.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built program itself and waits up to 30 seconds for it. A timeout is recorded as a
// failure, but an Outcome is still returned. The exit code is read only after a normal exit, since
// QProcess gives it no meaning after a crash.
Outcome Start(const QStringList& args) {
  QProcess program;
  program.start(QStringLiteral(PRESSMILL_EXECUTABLE), args);
  EXPECT_TRUE(program.waitForFinished(30000));
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
}

TEST(ProgramStartTest, HelpVersionAndRefusedArgumentsEndWithTheirStatus) {
  test::TempProgramDir tmp;
  ASSERT_TRUE(tmp.Ok());
  tmp.Write("plain", "x");
  // A regular file used as a parent directory makes creating the program directory fail.
  const QString fileAsDir = QString::fromStdString(tmp.OsFile("plain"));
  struct Case {
    QStringList args;
    int exitCode;
    std::string out;  // expected at the start of standard output
    std::string err;  // expected somewhere in standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: pressmill ", ""},
      {{"--version"}, 0, "Tovrik·Pressmill 1.", ""},
      {{"--frobnicate"}, 3, "", "pressmill: unknown option '--frobnicate'\nTry 'pressmill --help'."},
      {{"--run", "--scheduled"}, 3, "", "--run and --scheduled exclude each other"},
      {{"--dir"}, 3, "", "--dir needs a directory"},
      {{"--run", "--dir", fileAsDir + "/sites"}, 3, "", "cannot create the program directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome outcome = Start(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    // rfind from position 0 matches only at the very start. An empty expected string matches
    // whatever was printed, so those cases leave that stream unchecked.
    EXPECT_EQ(outcome.out.rfind(c.out, 0), 0u) << outcome.out;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace pm
