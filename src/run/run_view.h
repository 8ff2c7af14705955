#pragma once
// What a run shows of itself besides its log: the site list's rows, the
// stop-selected button, the log window and the message a run ends with. The
// main window implements it (gui/main_window/run_view); the program without
// a window has one that shows nothing but the message.
//
// Called on the window's thread. A view outlives the controller it is set on
// and every job that controller's sites queued for the window's thread.
#include "platform/text.h"

namespace pm {

class RunView {
 public:
  virtual ~RunView() = default;

  // The row of the site at `position` (1-based) greyed: the site takes no
  // part in the run or has ended; ungreyed when the run is over.
  virtual void SetSiteGreyed(int position, bool greyed) = 0;
  virtual bool SiteGreyed(int position) const = 0;
  // The selected site (1-based), 0 for none.
  virtual int SelectedSite() const = 0;
  // The stop-selected button off: its site has ended, or none is selected.
  virtual void DisableStopSelected() = 0;

  // A run starts: the log window comes up, and the view-log button then
  // offers to close it.
  virtual void ShowLog() = 0;
  // A scheduled run has ended: a log window that the view-log button could
  // close goes away, as that button's click does.
  virtual void CloseLog() = 0;

  // The message a run started by hand (or a preview) ends with; returns when
  // it has been answered.
  virtual void ShowEndMessage(const Text& message) = 0;

  // The view that shows nothing (a message goes nowhere): the controller's
  // until another is set.
  static RunView& None();
};

// A run with no rows, no stop-selected button and no log window to show;
// the closing message goes nowhere unless a derived view shows it.
class RowlessRunView : public RunView {
 public:
  void SetSiteGreyed(int, bool) override {}
  bool SiteGreyed(int) const override { return false; }
  int SelectedSite() const override { return 0; }
  void DisableStopSelected() override {}
  void ShowLog() override {}
  void CloseLog() override {}
  void ShowEndMessage(const Text&) override {}
};

}  // namespace pm
