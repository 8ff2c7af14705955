// Test entry point: one QApplication on the offscreen platform, so tests can
// drive real widgets and the toolkit facade without a display, and the
// program's event pump.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/qt_event_pump.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Per-user files (the password key) go to a folder of this run, never to
  // the real user's data directory.
  QTemporaryDir userData;
  qputenv("XDG_DATA_HOME", userData.path().toLocal8Bit());
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  pm::QtEventPump pump;
  pm::SetEventPump(&pump);
  const int result = RUN_ALL_TESTS();
  pm::SetEventPump(nullptr);
  return result;
}
