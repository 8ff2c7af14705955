// The program without a window (`--run`, `--dry-run`, `--check`,
// `--scheduled`): Qt Core carries the events, no widget or display library is
// linked. `pressmill` hands such a command line to this executable, which
// lies beside it; started by itself it takes the same command line.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "config/password_seal.h"
#include "headless/command_line.h"
#include "headless/headless.h"
#include "headless/open_file_limit.h"
#include "headless/program_dir.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_window_thread.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  pm::RaiseOpenFileLimit();
  const pm::CommandLine line = pm::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered = pm::AnswerWithoutStarting(line)) return *answered;
  if (!pm::IsHeadlessMode(line.mode)) {
    std::fprintf(stderr, "pressmill: the window is pressmill's; this executable runs --run, --dry-run, --check "
                         "or --scheduled only\n");
    return pm::kExitBadStart;
  }
  const pm::ProgramDir programDir = pm::OpenProcessProgramDir(line.dir);
  if (programDir.path.empty()) {
    std::fprintf(stderr, "pressmill: %s\n", programDir.error.c_str());
    return pm::kExitBadStart;
  }
  // Without a home directory the password key stays beside the settings.
  pm::PasswordSeal::SetFallbackDirectory(pm::fs::NativePath(programDir.path));

  // No display, no D-Bus session and no tray are needed.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tovrik·Pressmill"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(pm::ProgramVersion()));
  // Workers hand their results to this thread; it stays installed, as workers
  // may still post while the process ends.
  pm::InstallWindowThread(&pm::QtWindowThread::Instance());
  pm::QtEventPump eventPump;
  pm::SetEventPump(&eventPump);
  const int code = pm::RunHeadless(line, programDir.path);
  pm::SetEventPump(nullptr);
  return code;
}
