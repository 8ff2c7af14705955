// Entry point of the engine's tests: a core application only (an event loop
// for timers and the program's event pump, no widgets), so these binaries
// never load the widget libraries.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/qt_event_pump.h"

int main(int argc, char** argv) {
  // Per-user files (the password key) go to a folder of this run, never to
  // the real user's data directory.
  QTemporaryDir userData;
  qputenv("XDG_DATA_HOME", userData.path().toLocal8Bit());
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  pm::QtEventPump pump;
  pm::SetEventPump(&pump);
  const int result = RUN_ALL_TESTS();
  pm::SetEventPump(nullptr);
  return result;
}
