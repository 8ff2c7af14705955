#pragma once
// The scheduler window (form in scheduler_window.ui, behaviour in
// scheduler_task.h), the main window's run entry as the scheduler
// needs it, and the opener the main window uses for the tool strip and the
// start-up.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "gui/scheduler/scheduler_task.h"
#include "platform/text.h"
#include "scheduler/run_starter.h"

class QTimer;

QT_BEGIN_NAMESPACE
namespace Ui {
class SchedulerWindowForm;
}
QT_END_NAMESPACE

namespace pm {

class ConfigStore;

class SchedulerWindow final : public QWidget {
  Q_OBJECT

 public:
  // A window of its own owned by `owner` (not modal), registered with the
  // toolkit; the list and the auto-start box are loaded here.
  SchedulerWindow(QWidget* owner, const Text& programDirectory, ConfigStore& store, RunStarter& runs);
  // Writes the time-points file, so edits made since the last start or close
  // are kept when the program ends with the window still open.
  ~SchedulerWindow() override;

  SchedulerTask& Task() { return task_; }

 protected:
  // Writes the file; while the task runs (or is stopping) the window only
  // hides and goes on, otherwise it closes and is destroyed.
  void closeEvent(QCloseEvent* event) override;

 private:
  bool TimeBoxReadable();
  void ShowNextRun();

  std::unique_ptr<Ui::SchedulerWindowForm> form_;
  QTimer* timer_;
  SchedulerTask task_;
};

// The main window's run entry point (StartOrStopRun) for the scheduler. A run
// goes while the main window shows a run (ShownRunPhase is not Idle), and while
// `underWay` says so (a run whose completion action is still showing). A
// start is posted to the event loop rather than run inside the scheduler's
// tick, so the scheduler keeps ticking (clock shown, stop completed) during
// the run.
class MainWindowRunStarter final : public RunStarter {
 public:
  using Entry = std::function<void(bool scheduled)>;
  // `endMessage`: true while a manual run's closing message box is open and
  // nothing else of the run goes on; `dismissEndMessage` closes that box. A
  // time point then still fires: the box closes and the run starts once the
  // finished run has left.
  explicit MainWindowRunStarter(Entry entry, std::function<bool()> underWay = {}, std::function<bool()> endMessage = {},
                                std::function<void()> dismissEndMessage = {});
  bool RunGoing() const override;
  void StartScheduledRun() override;

 private:
  void StartWhenIdle(int attempts);

  Entry entry_;
  std::function<bool()> underWay_;
  std::function<bool()> endMessage_;
  std::function<void()> dismissEndMessage_;
  bool pending_ = false;  // posted, not yet begun
  QObject context_;       // posted starts die with the starter
};

// Opens the scheduler window for the main window.
class SchedulerOpener {
 public:
  SchedulerOpener(QWidget* owner, Text programDirectory, ConfigStore& store, std::unique_ptr<RunStarter> runs);
  ~SchedulerOpener();

  // Loads the window if needed and makes it visible (tool strip link and picture).
  SchedulerWindow* Open();
  // The main window's first activation: when "自动开启计划任务" of "基本配置"
  // is true (absent: false), the window is opened and its task started.
  void StartUp();
  // The window while it exists (hidden or shown), else nullptr.
  SchedulerWindow* Window() const { return window_.data(); }

 private:
  QWidget* owner_;
  Text dir_;
  ConfigStore& store_;
  std::unique_ptr<RunStarter> runs_;
  QPointer<SchedulerWindow> window_;
};

}  // namespace pm
