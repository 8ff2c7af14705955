// Program entry: reads the command line, hands a mode without a window to
// the headless executable, chooses the program directory, checks for a
// display, installs the real interactions and shows the main window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "headless/command_line.h"
#include "app/end_requests.h"
#include "app/headless_hand_over.h"
#include "headless/open_file_limit.h"
#include "app/settings_start.h"
#include "app/single_instance.h"
#include "gui/chinese_translations.h"
#include "gui/log_window.h"
#include "gui/main_window/main_window.h"
#include "headless/program_dir.h"
#include "gui/main_window/run_buttons.h"
#include "gui/scheduler/scheduler_window.h"
#include "gui/shutdown_window.h"
#include "gui/text_list_dialog.h"
#include "config/config_store.h"
#include "config/password_seal.h"
#include "config/site_config.h"
#include "gui/main_window/site_list_store.h"
#include "platform/filesystem.h"
#include "platform/qt/qt_interactions.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/qt_event_pump.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "platform/version.h"
#include "run/run_controller.h"
#include "gui/main_window/global_settings_form.h"

namespace {

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  pm::RaiseOpenFileLimit();
  const pm::CommandLine line = pm::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto answered = pm::AnswerWithoutStarting(line)) return *answered;
  if (pm::IsHeadlessMode(line.mode)) {
    const std::string why = pm::HandOverToHeadless(argv);
    std::fprintf(stderr, "pressmill: %s\n", why.c_str());
    return pm::kExitBadStart;
  }
  const pm::ProgramDir programDir = pm::OpenProcessProgramDir(line.dir);
  if (programDir.path.empty()) {
    std::fprintf(stderr, "pressmill: %s\n", programDir.error.c_str());
    if (HasDisplay()) {
      // Started from a menu nobody reads standard error: say it in a window.
      QApplication app(argc, argv);
      pm::InstallChineseTranslations(app);
      if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        QMessageBox::critical(nullptr, QStringLiteral("Tovrik·Pressmill"),
                              QStringLiteral("本软件无法启动：程序目录不能使用（只读，或没有写入权限）。\n\n") +
                                  QString::fromUtf8(programDir.error));
    }
    return pm::kExitBadStart;
  }

  // Without a home directory the password key stays beside the settings.
  pm::PasswordSeal::SetFallbackDirectory(pm::fs::NativePath(programDir.path));
  if (!HasDisplay()) {
    // Without a display Qt would abort; say what to do instead.
    std::fprintf(stderr,
                 "Tovrik·Pressmill needs a graphical display. Start it under a desktop session, "
                 "or with a virtual display: xvfb-run -a make run\n");
    return 1;
  }

  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tovrik·Pressmill"));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(pm::ProgramVersion()));
  // Ties the windows to the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("pressmill"));
  // Closing goes through the main window's own handler, which ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  // The facade's windows are Qt's; waits on the window's thread keep its events turning.
  pm::ui::InstallQtToolkit();
  pm::QtEventPump eventPump;
  pm::SetEventPump(&eventPump);
  if (!pm::InstallChineseTranslations(app))
    std::fprintf(stderr, "pressmill: Qt's Chinese translations (qt6-translations-l10n) are not installed; "
                         "stock buttons stay English\n");
  pm::ui::Ui().SetInteractions(std::make_unique<pm::ui::QtInteractions>());
  pm::InstallTextListDialog();
  // One windowed copy per program folder: a second start brings the first
  // copy's window to the front and ends (two copies would each run the
  // schedule, and only one can keep the settings).
  const QString instance = pm::InstanceName(programDir.path);
  if (pm::RaiseRunningCopy(instance)) {
    std::fprintf(stderr, "pressmill: already running on %s; its window was brought to the front\n",
                 pm::fs::NativePath(programDir.path).c_str());
    return 0;
  }
  // The one place that knows the program directory; everything below gets it
  // handed down.
  if (pm::OpenSettingsAtStart(pm::ConfigStore::Main(), programDir.path) == pm::SettingsStart::Held)
    return pm::kExitBadStart;
  int exitCode = 0;
  {
    pm::RunController run(pm::SiteList::Main(), programDir.path,
                          pm::RunHooks{[] { pm::SaveAllSettings(); }, [] { pm::RunShutdownWindow(); }, pm::WindowGlobalSettings});
    pm::MainWindow window(programDir.path);
    pm::LogWindow logWindow([&run] { LocateLogFile(run.log()); });  // hidden until a run or the view-log button
    pm::ConnectRunButtons(window, run);
    window.SetScheduler(std::make_unique<pm::SchedulerOpener>(
        &window, programDir.path, pm::ConfigStore::Main(),
        std::make_unique<pm::MainWindowRunStarter>(
            [&run](bool scheduled) { run.StartOrStopRun(scheduled); }, [&run] { return run.RunUnderWay(); },
            [&run] { return run.InEndMessage(); }, [] { pm::ui::CloseOpenMessageBoxes(); })));
    // A kill, a closed terminal or the session's end leave through the same
    // closing path as the window's close control, with the settings saved.
    pm::EndRequests endRequests(window, run);
    pm::InstanceListener listener(instance, [] { pm::ui::Ui().BringToFront(pm::Gb(pm::ui::names::kMainWindow)); });
    window.show();
    exitCode = QApplication::exec();
  }
  // The real interactions hold the tray icon: let them go while Qt is up.
  pm::ui::Ui().SetInteractions(nullptr);
  pm::SetEventPump(nullptr);
  return exitCode;
}
