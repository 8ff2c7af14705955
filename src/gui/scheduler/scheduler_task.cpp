/*
 * The scheduler's time points live in two places: text and tick are in the rows of the window's
 * list, while values_ holds one number per row. Points() joins the two for both the tick and the
 * file, so edits made while the task runs count from the next tick. Load fills both and has to
 * come before anything that saves, since saving writes whatever the list holds. StartOrStop turns
 * the timer on, and only Tick turns it off again.
 */
#include "gui/scheduler/scheduler_task.h"

#include <utility>

#include "config/config_store.h"
#include "gui/scheduler/scheduler_controls.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "run/run_log.h"

namespace pm {
namespace {

using namespace gui::scheduler;

// The texts the task shows and the key it keeps.
struct Texts {
  Text captionStart = Gb("开始任务");
  Text captionStop = Gb("停止任务");
  Text captionStopping = Gb("停止中..");
  Text captionHelp = Gb("使用前必看");
  Text captionFired = Gb("时间点已到，开始更新：");
  Text clearQuestion = Gb("确定要全部删除时间点吗？");
  Text section = Gb("基本配置");
  Text autoStartKey = Gb("自动开启计划任务");
};

// Built at the first call, so the texts are converted once and not again on each tick.
const Texts& T() {
  static const Texts texts;
  return texts;
}

const Text& W() { return gui::WindowName<Window>(); }
// The names the list and timer calls take, converted once.
const Text& List() {
  static const Text name = kPoints.Gb();
  return name;
}
const Text& Timer() {
  static const Text name = kTimer.Gb();
  return name;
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

void SchedulerTask::Load() {
  auto& ui = ui::Ui();
  ui.ClearRows(W(), List());
  values_.clear();
  for (const TimePoint& p : ReadTimePointsFile(dir_)) {
    const int row = ui.AddRow(W(), List(), p.text);
    ui.SetRowChecked(W(), List(), row, p.ticked);
    // One push per added row keeps index i of values_ on row i; both were emptied together above.
    values_.push_back(p.value);
  }
  store_.SetSection(T().section);
  SetChecked(kAutoStart, store_.ReadBool(T().autoStartKey, GetChecked(kAutoStart)));
}

void SchedulerTask::Add() {
  const int row = ui::Ui().AddRow(W(), List(), GetText(kTimeBox));
  if (row < 0) return;
  ui::Ui().SetRowChecked(W(), List(), row, true);
  // Grows values_ to reach the new row: with 3 values and new row 3 it becomes 4 long. The line
  // below also clears a number already standing at that index.
  values_.resize(static_cast<std::size_t>(row) + 1, 0);
  values_[static_cast<std::size_t>(row)] = 0;
}

void SchedulerTask::Modify() {
  const int row = ui::Ui().SelectedRow(W(), List());
  if (row < 0) return;
  // Only the text changes; the row's entry in values_ stays as it was loaded.
  ui::Ui().SetRowText(W(), List(), row, GetText(kTimeBox));
}

void SchedulerTask::Delete() {
  auto& ui = ui::Ui();
  const int row = ui.SelectedRow(W(), List());
  if (row < 0) return;
  ui.DeleteRow(W(), List(), row);
  // Moves the later numbers up with their rows; otherwise each later point would be saved with its
  // neighbour's number.
  if (static_cast<std::size_t>(row) < values_.size()) values_.erase(values_.begin() + row);
  const int count = ui.RowCount(W(), List());
  if (count == 0) return;
  // Deleting row 3 of 4 leaves a count of 3, so row 2 is selected; deleting row 1 selects the row
  // that moved up into its place.
  const int next = row < count ? row : count - 1;
  ui.SetSelectedRow(W(), List(), next);
  Select(next);
}

void SchedulerTask::Clear() {
  if (ui::Ui().MessageBox(T().clearQuestion, Text(), ui::Buttons::OkCancel) != ui::Answer::Ok) return;
  ui::Ui().ClearRows(W(), List());
  values_.clear();
}

void SchedulerTask::Select(int row) {
  // The list reports row -1 when no row is current, as after clearing; the time box then keeps its
  // text.
  if (row < 0 || row >= ui::Ui().RowCount(W(), List())) return;
  SetText(kTimeBox, ui::Ui().RowText(W(), List(), row));
}

void SchedulerTask::ReadCurrentTime() { SetText(kTimeBox, ClockText(LocalNow())); }

void SchedulerTask::StartOrStop() {
  if (state_ == State::Stopped) {
    SavePoints();
    state_ = State::Running;
    SetText(kStart, T().captionStop);
    // Due points are counted from this moment on, and this has to be set before the timer delivers
    // its first tick.
    due_.Start(LocalSeconds(LocalNow()));
    ui::Ui().SetTimerPeriod(W(), Timer(), kTickMs);
  } else {
    // The timer stays on, because the next tick does the actual stopping. A further click while
    // stopping lands here again and changes nothing.
    state_ = State::Stopping;
    SetText(kStart, T().captionStopping);
  }
}

void SchedulerTask::Tick() {
  if (state_ != State::Running) {
    // A stop was asked for: this tick completes it.
    state_ = State::Stopped;
    SetText(kStart, T().captionStart);
    SetText(kHelp, T().captionHelp);
    ui::Ui().SetTimerPeriod(W(), Timer(), 0);
    return;
  }
  const LocalTime now = LocalNow();
  SetText(kTimeBox, ClockText(now));
  const TimePointList points = Points();
  // Asked before the check for a running run, so the tracker moves on during a run too. The result
  // is an index into the copy of the points taken just above.
  const std::optional<std::size_t> due = due_.Tick(points, LocalSeconds(now));
  // A point due while a run is going is passed over; nothing waits for later.
  if (!due || runs_.RunGoing()) return;
  SetText(kHelp, T().captionFired + points[*due].text);
  ui::Ui().Ask().Beep();
  runs_.StartScheduledRun();
  // A starter that returns only when the run has ended may have kept ticks
  // away: what passed meanwhile fell during the run and is not made up.
  due_.SkipTo(LocalSeconds(LocalNow()));
}

void SchedulerTask::ShowHelp() { ui::Ui().MessageBox(SchedulerHelpText()); }

void SchedulerTask::AutoStartClicked() {
  store_.SetSection(T().section);
  store_.WriteBool(T().autoStartKey, GetChecked(kAutoStart));
}

bool SchedulerTask::CloseRequested() {
  SavePoints();
  return Active();
}

// Stopping counts as active, since the window must live until the tick that completes the stop.
bool SchedulerTask::Active() const { return state_ != State::Stopped; }

TimePointList SchedulerTask::Points() const {
  auto& ui = ui::Ui();
  TimePointList points;
  const int count = ui.RowCount(W(), List());
  points.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) {
    TimePoint p;
    p.text = ui.RowText(W(), List(), row);
    // A row without an entry in values_ reads as 0, the same as a newly added one.
    p.value = static_cast<std::size_t>(row) < values_.size() ? values_[static_cast<std::size_t>(row)] : 0;
    p.ticked = ui.RowChecked(W(), List(), row);
    points.push_back(std::move(p));
  }
  return points;
}

bool SchedulerTask::SavePoints() const { return WriteTimePointsFile(dir_, Points()); }

}  // namespace pm
