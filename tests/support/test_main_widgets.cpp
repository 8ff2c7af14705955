// Entry point of the tests that drive real widgets: one QApplication on the
// offscreen platform, the Qt toolkit behind the facade and the program's
// event pump, as the program has them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include "platform/qt/qt_toolkit.h"
#include "platform/qt_event_pump.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Per-user files (the password key) go to a folder of this run, never to
  // the real user's data directory.
  QTemporaryDir userData;
  qputenv("XDG_DATA_HOME", userData.path().toLocal8Bit());
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  pm::ui::InstallQtToolkit();
  pm::QtEventPump pump;
  pm::SetEventPump(&pump);
  const int result = RUN_ALL_TESTS();
  pm::SetEventPump(nullptr);
  return result;
}
