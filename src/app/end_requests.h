#pragma once
// Requests from outside to end the windowed program: SIGTERM, SIGINT and
// SIGHUP (a `kill`, Ctrl+C or a closed terminal, the desktop logging out) and
// the session manager's request to save. Nobody is asked: a run under way is
// stopped as the stop button does and allowed to end (its completion action
// skipped), then the program leaves through the main window's closing path,
// which saves every setting. A second signal while the run winds down ends
// the program at once, still saving first. The session's request to save
// only saves; the session ends the program afterwards.
//
// Lives on the window's thread, for as long as the window and the run
// controller it is given.
#include <QObject>
#include <QTimer>

#include "headless/stop_signals.h"

namespace pm {

class MainWindow;
class RunController;

class EndRequests final : public QObject {
 public:
  EndRequests(MainWindow& window, RunController& run);

  // False when the signals could not be taken over.
  bool Ok() const { return stops_.Ok(); }

  // What a stop signal does, and what the session's request to save does.
  void OnStopSignal();
  void OnSaveRequest();

 private:
  void CloseOnceTheRunHasEnded();

  MainWindow& window_;
  RunController& run_;
  StopSignals stops_;
  QTimer runEnded_;
  bool waitingForRun_ = false;
};

}  // namespace pm
