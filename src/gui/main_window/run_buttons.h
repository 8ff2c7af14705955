#pragma once
// The main window's run buttons, tied to the run controller: the start
// button (left click: pattern listing, right click: find-file listing), the
// stop-selected button, the view-log button, and the stop-selected button's
// enabling when a row is selected, and the run's progress strip. The buttons and the controls locked
// during a run follow the controller's phase.
class QWidget;

namespace pm {

class RunController;
enum class RunPhase;

void ConnectRunButtons(QWidget& mainWindow, RunController& controller);

// Shows `phase` on the main window: the start button's caption ("开始站群更新",
// "停止站群更新", "正在停止中.."), the stop-selected button and the controls
// locked while sites publish. The window remembers the phase it shows.
void ShowRunPhase(RunPhase phase);
// The phase the main window shows last (Idle before any run).
RunPhase ShownRunPhase();

}  // namespace pm
