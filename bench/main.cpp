// Benchmark entry: one QApplication on the offscreen platform (unless the
// environment names another), made before any benchmark, so those that need
// real widgets and those that need only an event loop share it, with the Qt
// toolkit behind the facade as in the program.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/qt/qt_toolkit.h"
#include "platform/qt_event_pump.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  pm::ui::InstallQtToolkit();
  // Waits process events through the program's pump, as in the program.
  pm::QtEventPump pump;
  pm::SetEventPump(&pump);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
