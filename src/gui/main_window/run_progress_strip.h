#pragma once
// The main window's run progress: a strip along the window's bottom edge (a
// progress bar and a status line: articles, sites, failures, time used and
// left) and each site row's state as an icon and a line of its tooltip.
// Refreshed on the window's thread from the controller's snapshot, eight
// times a second while a run is under way and once at a stop and its end; the last run's
// states stay until the next run or until the site list changes.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "run/run_progress.h"

class QLabel;
class QListWidget;
class QProgressBar;

namespace pm {

class RunController;
enum class RunPhase;

class RunProgressStrip final : public QWidget {
  Q_OBJECT

 public:
  // A child of `mainWindow` in its layout slot "运行进度栏位" along the
  // bottom edge, hidden (its room kept) until the first run.
  RunProgressStrip(QWidget& mainWindow, RunController& controller);

  // Follows the controller's phase (its listener).
  void OnPhase(RunPhase phase);
  // Times the strip or a row changed what it shows (a test's and a
  // benchmark's view of how often the run repaints it).
  int Changes() const { return changes_; }

 private:
  void Refresh();
  bool ShowRows(const RunProgressSnapshot& snapshot);  // true when a row changed
  void ClearRows();

  RunController& controller_;
  QPointer<QListWidget> sites_;
  QProgressBar* bar_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer timer_;
  // What each row shows now.
  struct Shown {
    SiteStage stage = SiteStage::Out;
    int published = 0, failed = 0, planned = -1;
    bool ended = false;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown_;
  bool marking_ = false;  // the rows change because this strip marks them
  RunPhase phase_{};  // the first phase, Idle: no run yet
  int changes_ = 0;
};

// Creates the strip for `mainWindow` and ties it to `controller`'s phases.
RunProgressStrip* ConnectRunProgress(QWidget& mainWindow, RunController& controller);

}  // namespace pm
