// Program entry: checks for a display, installs the real interactions and
// shows the main window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "platform/qt_event_pump.h"
#include "platform/qt_interactions.h"
#include "platform/toolkit.h"
#include "platform/toolkit_qstring.h"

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
  // Without a display Qt would abort; say what to do instead.
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "Tovrik·Pressmill needs a graphical display. Start it under a desktop session, "
                 "or with a virtual display: xvfb-run -a make run\n");
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tovrik·Pressmill"));
  QApplication::setApplicationVersion(QStringLiteral("1.1.2.0"));
  // Closing goes through the main window's own handler, which ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  // Everything kept beside the program lives in the executable's directory.
  [[maybe_unused]] const pm::Text programDir =
      pm::ui::FromQString(QCoreApplication::applicationDirPath());

  // Waits on the window's thread keep its events turning.
  pm::QtEventPump eventPump;
  pm::SetEventPump(&eventPump);
  pm::ui::Ui().SetInteractions(std::make_unique<pm::ui::QtInteractions>());
  int exitCode = 0;
  {
    pm::MainWindow window;
    window.show();
    exitCode = QApplication::exec();
  }
  // The real interactions hold the tray icon: let them go while Qt is up.
  pm::ui::Ui().SetInteractions(nullptr);
  pm::SetEventPump(nullptr);
  return exitCode;
}
