#pragma once
// The main window's run buttons, tied to the run controller: the start
// button (left click: pattern listing, right click: find-file listing), the
// stop-selected button, the view-log button, and the stop-selected button's
// enabling when a row is selected.
class QWidget;

namespace pm {

class RunController;

void ConnectRunButtons(QWidget& mainWindow, RunController& controller);

}  // namespace pm
