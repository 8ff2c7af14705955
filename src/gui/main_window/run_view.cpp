/*
 * Implements the run's view on the main window, turning the run's site positions, counted from 1,
 * into list rows, counted from 0. The log's open state is judged by the view-log button's caption,
 * which ShowLog sets and CloseLog reads.
 */
#include "gui/main_window/run_view.h"

#include "gui/log_window.h"
#include "gui/main_window/main_window_controls.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "run/run_view.h"

namespace pm {
namespace {

const Text& W() { return gui::WindowName<gui::main::Window>(); }
const Text& SiteListBox() {
  static const Text name = gui::main::kSiteList.Gb();
  return name;
}
const Text& CloseLogCaption() {
  static const Text caption = Gb("关闭日志");
  return caption;
}

class MainWindowView final : public RunView {
 public:
  void SetSiteGreyed(int position, bool greyed) override {
    ui::Ui().SetRowGreyed(W(), SiteListBox(), position - 1, greyed);
  }
  bool SiteGreyed(int position) const override { return ui::Ui().RowGreyed(W(), SiteListBox(), position - 1); }
  // A selected row of -1 becomes 0, which is no site's position.
  int SelectedSite() const override { return ui::Ui().SelectedRow(W(), SiteListBox()) + 1; }
  void DisableStopSelected() override {
    gui::SetEnabled(gui::main::kStopSelected, false);
  }
  void ShowLog() override {
    ShowLogWindow();
    gui::SetText(gui::main::kViewLog, CloseLogCaption());
  }
  void CloseLog() override {
    // ToggleLogWindow could open a closed log, so it is called only while the caption says the log
    // is open.
    if (gui::GetText(gui::main::kViewLog) == CloseLogCaption()) ToggleLogWindow();
  }
  void ShowEndMessage(const Text& message) override { ui::Toolkit::MessageBox(message); }
};

}  // namespace

RunView& MainWindowRunView() {
  static MainWindowView view;
  return view;
}

}  // namespace pm
