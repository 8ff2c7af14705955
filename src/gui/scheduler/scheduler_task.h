#pragma once
// The scheduler window's behaviour: its time-point list, the task's start,
// stop and stopping states, and the once-a-second tick that starts a
// scheduled run when a ticked time point is due.
//
// The window owns one SchedulerTask and calls it from its handlers; the task
// reaches the window's controls by their names (scheduler_controls.h).
// Everything runs on the window's thread.
//
// States, with the start button's caption and the timer:
//   stopped  "开始任务"  timer off    start click: write the file, to running
//   running  "停止任务"  timer 1000   start click: to stopping
//   stopping "停止中.."  timer 1000   next tick: to stopped
//
// A tick while running shows the clock in the time box and asks the
// DueTracker for the first ticked time point due since the previous tick. A
// due point starts one run when none is going (help button caption
// "时间点已到，开始更新：" + the point's text, a beep); when a run is going it is
// passed over and nothing is kept for later.
#include <vector>

#include "platform/text.h"
#include "scheduler/due_points.h"
#include "scheduler/run_starter.h"
#include "scheduler/time_points.h"

namespace pm {

class ConfigStore;

class SchedulerTask {
 public:
  // `programDirectory` holds the time-points file; `store` the auto-start
  // key; `runs` starts the runs. All must outlive the task.
  SchedulerTask(Text programDirectory, ConfigStore& store, RunStarter& runs);

  // Window created: the list from the file, the auto-start box from the key
  // (its current state as the default).
  void Load();

  // List editing, on the list in memory (the file is written on start and close).
  void Add();              // the time box's text as a new ticked point at the end
  void Modify();           // the selected point's text becomes the time box's
  void Delete();           // removes the selected point, selects a neighbour
  void Clear();            // after an OK/Cancel question
  void Select(int row);    // copies the row's text into the time box
  void ReadCurrentTime();  // "读当前时间↓": the clock as HH:MM:SS into the time box

  void StartOrStop();       // the start button
  void Tick();              // the window's timer
  void ShowHelp();          // the help button
  void AutoStartClicked();  // the auto-start box: its state to the key at once

  // The window is asked to close: writes the file; true when the task is
  // running or stopping, so the window must only hide.
  bool CloseRequested();

  // The list as the window shows it.
  TimePointList Points() const;
  // Writes the list to the time-points file; false when that failed.
  bool SavePoints() const;

  // True while the task runs or is stopping.
  bool Active() const;

 private:
  enum class State { Stopped, Running, Stopping };

  State state_ = State::Stopped;
  Text dir_;
  ConfigStore& store_;
  RunStarter& runs_;
  DueTracker due_;
  std::vector<int> values_;  // the file's value of each row, 0 for new rows
};

// Captions and texts the scheduler shows.
Text SchedulerHelpText();

}  // namespace pm
