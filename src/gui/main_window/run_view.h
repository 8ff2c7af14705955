#pragma once
// The main window as the run's view: the site list's rows greyed, the
// stop-selected button, the log window with the view-log button's caption,
// and the closing message box.
namespace pm {

class RunView;

// The main window found by its name (a run without it shows nothing there).
RunView& MainWindowRunView();

}  // namespace pm
