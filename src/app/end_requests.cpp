#include "app/end_requests.h"

#include <QApplication>
#include <QWidget>
#include <csignal>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include "batch/batch_tools.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "run/run_controller.h"

namespace pm {

namespace {

// A dialog's own event loop sits on the stack: after the settings are saved
// the process has to end there, not return into the dialog's caller.
bool DialogOpen() {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

}  // namespace

EndRequests::EndRequests(MainWindow& window, RunController& run)
    : window_(window), run_(run), stops_([this](int) { OnStopSignal(); }, {SIGTERM, SIGINT, SIGHUP}) {
  // The run's transfers end at the signal itself, even while the window's
  // thread waits in one of them.
  stops_.RaiseOnSignal(run.StopFlagForSignals());
  runEnded_.setInterval(20);
  connect(&runEnded_, &QTimer::timeout, this, &EndRequests::CloseOnceTheRunHasEnded);
#ifndef QT_NO_SESSIONMANAGER
  connect(
      qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { OnSaveRequest(); },
      Qt::DirectConnection);
#endif
}

void EndRequests::OnStopSignal() {
  if (waitingForRun_) {
    // The second request does not wait for the run any longer.
    runEnded_.stop();
    window_.CloseWithoutAsking(/*busyBelow=*/true);
    return;
  }
  // A batch job stops as at its stop click, after the request under way.
  if (BatchTools::AnyRunning()) {
    waitingForRun_ = true;
    BatchTools::EndAll();
    if (run_.RunUnderWay() && RunUnderWay()) run_.StopWithoutCompletion();
    runEnded_.start();
    return;
  }
  // The start button's caption tells a working run (also one already
  // stopping); a run whose caption is back is in its completion action.
  if (run_.RunUnderWay() && RunUnderWay()) {
    waitingForRun_ = true;
    run_.StopWithoutCompletion();
    runEnded_.start();
    return;
  }
  window_.CloseWithoutAsking(run_.RunUnderWay() || DialogOpen());
}

void EndRequests::OnSaveRequest() { SaveAllSettings(); }

void EndRequests::CloseOnceTheRunHasEnded() {
  if (run_.RunUnderWay() || BatchTools::AnyRunning()) return;
  runEnded_.stop();
  waitingForRun_ = false;
  window_.CloseWithoutAsking(DialogOpen());
}

}  // namespace pm
