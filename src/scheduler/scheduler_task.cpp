/*
 * Runs the scheduler window: a list of time points, a timer that ticks once a second, and the
 * start of a run when a ticked point comes due. The window holds most of the state: the start
 * button's caption tells whether the task is stopped, running or stopping, and the timer's period
 * whether it is active. The points are read back from the list's rows at each tick. Only their
 * numbers are kept apart, in values_, by row index, so code that adds, deletes or clears rows must
 * change values_ with them.
 */
#include "scheduler/scheduler_task.h"

#include <utility>

#include "config/config_store.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "run/run_log.h"

namespace pm {
namespace {

// The start button's captions are compared as well as shown: StartOrStop starts the task only when
// the button reads exactly captionStart, and Tick goes on only while it reads captionStop.
struct Names {
  Text window = Gb(ui::names::kSchedulerWindow);
  Text helpButton = Gb("按钮使用前必看");
  Text list = Gb("列表框计划列表");
  Text timeBox = Gb("编辑框时间");
  Text startButton = Gb("按钮开始任务");
  Text timer = Gb("时钟计划任务");
  Text autoStartBox = Gb("选择框开始任务");
  Text captionStart = Gb("开始任务");
  Text captionStop = Gb("停止任务");
  Text captionStopping = Gb("停止中..");
  Text captionHelp = Gb("使用前必看");
  Text captionFired = Gb("时间点已到，开始更新：");
  Text clearQuestion = Gb("确定要全部删除时间点吗？");
  Text section = Gb("基本配置");
  Text autoStartKey = Gb("自动开启计划任务");
};

const Names& N() {
  static const Names names;
  return names;
}

constexpr int kTickMs = 1000;

// HH:MM:SS, as the run log writes times of day.
Text ClockText(const LocalTime& t) { return FormatTimestamp(2, Text(), t); }

}  // namespace

Text SchedulerHelpText() {
  static const Text text =
      Gb("计划任务提供了可以24小时挂机自动执行定时发布的功能。\r\n\r\n计划任务：添加时间点并打勾，点击“开始任务”按钮，"
         "当按钮显示为“停止任务”时，说明计划任务已经在运行。这样当系统时间到了这个时间点，程序就会自动点击主界面“开始站"
         "群更新”按钮。\r\n\r\n在计划任务开启之前，请先在主界面设置好所有参数，然后当计划任务被执行时才能顺利实现指定时"
         "间段的定时更新。\r\n\r\n最后，你可以随时停止计划任务，只需点击“停止任务”按钮即可。");
  return text;
}

SchedulerTask::SchedulerTask(Text programDirectory, ConfigStore& store, RunStarter& runs)
    : dir_(std::move(programDirectory)), store_(store), runs_(runs) {}

// Rows are cleared together with values_ and then added in file order, so that entry i of values_
// belongs to row i.
void SchedulerTask::Load() {
  auto& ui = ui::Ui();
  const Names& n = N();
  ui.ClearRows(n.window, n.list);
  values_.clear();
  for (const TimePoint& p : ReadTimePointsFile(dir_)) {
    const int row = ui.AddRow(n.window, n.list, p.text);
    ui.SetRowChecked(n.window, n.list, row, p.ticked);
    values_.push_back(p.value);
  }
  store_.SetSection(n.section);
  const bool current = ui.GetChecked(n.window, n.autoStartBox);
  ui.SetChecked(n.window, n.autoStartBox, store_.ReadBool(n.autoStartKey, current));
}

void SchedulerTask::Add() {
  auto& ui = ui::Ui();
  const Names& n = N();
  const int row = ui.AddRow(n.window, n.list, ui.GetText(n.window, n.timeBox));
  if (row < 0) return;
  ui.SetRowChecked(n.window, n.list, row, true);
  // Brings values_ to exactly one entry per row up to the new one; if it had fallen short, the gap
  // is filled with 0.
  values_.resize(static_cast<std::size_t>(row) + 1, 0);
  values_[static_cast<std::size_t>(row)] = 0;
}

// Changes only the row's text; its tick and its number in values_ stay.
void SchedulerTask::Modify() {
  auto& ui = ui::Ui();
  const Names& n = N();
  const int row = ui.SelectedRow(n.window, n.list);
  if (row < 0) return;
  ui.SetRowText(n.window, n.list, row, ui.GetText(n.window, n.timeBox));
}

void SchedulerTask::Delete() {
  auto& ui = ui::Ui();
  const Names& n = N();
  const int row = ui.SelectedRow(n.window, n.list);
  if (row < 0) return;
  ui.DeleteRow(n.window, n.list, row);
  // The numbers behind the deleted row move up by one, as their rows do.
  if (static_cast<std::size_t>(row) < values_.size()) values_.erase(values_.begin() + row);
  const int count = ui.RowCount(n.window, n.list);
  if (count == 0) return;
  // The row that moved into the gap is selected, or the new last one: deleting row 2 of rows 0 to
  // 2 leaves two rows and selects row 1.
  const int next = row < count ? row : count - 1;
  ui.SetSelectedRow(n.window, n.list, next);
  Select(next);
}

void SchedulerTask::Clear() {
  const Names& n = N();
  if (ui::Ui().MessageBox(n.clearQuestion, Text(), ui::Buttons::OkCancel) != ui::Answer::Ok) return;
  ui::Ui().ClearRows(n.window, n.list);
  values_.clear();
}

void SchedulerTask::Select(int row) {
  auto& ui = ui::Ui();
  const Names& n = N();
  if (row < 0 || row >= ui.RowCount(n.window, n.list)) return;
  ui.SetText(n.window, n.timeBox, ui.RowText(n.window, n.list, row));
}

void SchedulerTask::ReadCurrentTime() { ui::Ui().SetText(N().window, N().timeBox, ClockText(LocalNow())); }

// Stopping takes two steps: the click only changes the caption, and the next tick stops the timer
// and restores captionStart. A click in between leaves the task stopping, so it can be started
// again only after that tick.
void SchedulerTask::StartOrStop() {
  auto& ui = ui::Ui();
  const Names& n = N();
  if (ui.GetText(n.window, n.startButton) == n.captionStart) {
    SavePoints();
    ui.SetText(n.window, n.startButton, n.captionStop);
    // Set before the timer runs. With the mark still at 0 or at an earlier task's last tick, the
    // first span could cover a day or more and make every point due.
    due_.Start(LocalSeconds(LocalNow()));
    ui.SetTimerPeriod(n.window, n.timer, kTickMs);
  } else {
    ui.SetText(n.window, n.startButton, n.captionStopping);
  }
}

void SchedulerTask::Tick() {
  auto& ui = ui::Ui();
  const Names& n = N();
  if (ui.GetText(n.window, n.startButton) != n.captionStop) {
    // A stop was asked for: this tick completes it.
    ui.SetText(n.window, n.startButton, n.captionStart);
    ui.SetText(n.window, n.helpButton, n.captionHelp);
    ui.SetTimerPeriod(n.window, n.timer, 0);
    return;
  }
  const LocalTime now = LocalNow();
  // The time box serves as a clock while the task runs, so a time typed there for Add or Modify
  // lasts only until the next tick.
  ui.SetText(n.window, n.timeBox, ClockText(now));
  // Read afresh at each tick, so rows added, changed or unticked count without restarting the
  // task.
  const TimePointList points = Points();
  // Comes before the check for a going run because it also moves the mark; otherwise the points
  // passed during a run would be found due after it.
  const std::optional<std::size_t> due = due_.Tick(points, LocalSeconds(now));
  // A point due while a run is going is passed over; nothing waits for later.
  if (!due || runs_.RunGoing()) return;
  // The text stays on the help button until another point fires or a stop is completed.
  ui.SetText(n.window, n.helpButton, n.captionFired + points[*due].text);
  ui.Ask().Beep();
  runs_.StartScheduledRun();
  // A starter that returns only when the run has ended may have kept ticks
  // away: what passed meanwhile fell during the run and is not made up.
  due_.SkipTo(LocalSeconds(LocalNow()));
}

void SchedulerTask::ShowHelp() { ui::Ui().MessageBox(SchedulerHelpText()); }

void SchedulerTask::AutoStartClicked() {
  const Names& n = N();
  store_.SetSection(n.section);
  store_.WriteBool(n.autoStartKey, ui::Ui().GetChecked(n.window, n.autoStartBox));
}

// Saves the points, then tells whether the timer still runs. A task that is stopping counts as
// running until its last tick.
bool SchedulerTask::CloseRequested() {
  SavePoints();
  return ui::Ui().GetTimerPeriod(N().window, N().timer) != 0;
}

bool SchedulerTask::Active() const { return ui::Ui().GetTimerPeriod(N().window, N().timer) != 0; }

TimePointList SchedulerTask::Points() const {
  auto& ui = ui::Ui();
  const Names& n = N();
  TimePointList points;
  const int count = ui.RowCount(n.window, n.list);
  points.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) {
    TimePoint p;
    p.text = ui.RowText(n.window, n.list, row);
    // A row without an entry in values_ gets the number 0.
    p.value = static_cast<std::size_t>(row) < values_.size() ? values_[static_cast<std::size_t>(row)] : 0;
    p.ticked = ui.RowChecked(n.window, n.list, row);
    points.push_back(std::move(p));
  }
  return points;
}

bool SchedulerTask::SavePoints() const { return WriteTimePointsFile(dir_, Points()); }

}  // namespace pm
