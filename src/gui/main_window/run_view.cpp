#include "gui/main_window/run_view.h"

#include "gui/log_window.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "run/run_view.h"

namespace pm {
namespace {

const Text& W() {
  static const Text name = Gb(ui::names::kMainWindow);
  return name;
}
const Text& SiteListBox() {
  static const Text name = Gb("列表框");
  return name;
}
const Text& ViewLogButton() {
  static const Text name = Gb("按钮查看日志");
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
  int SelectedSite() const override { return ui::Ui().SelectedRow(W(), SiteListBox()) + 1; }
  void DisableStopSelected() override {
    static const Text kStopButton = Gb("按钮停止更新");
    ui::Ui().SetEnabled(W(), kStopButton, false);
  }
  void ShowLog() override {
    ShowLogWindow();
    ui::Ui().SetText(W(), ViewLogButton(), CloseLogCaption());
  }
  void CloseLog() override {
    if (ui::Ui().GetText(W(), ViewLogButton()) == CloseLogCaption()) ToggleLogWindow();
  }
  void ShowEndMessage(const Text& message) override { ui::Toolkit::MessageBox(message); }
};

}  // namespace

RunView& MainWindowRunView() {
  static MainWindowView view;
  return view;
}

}  // namespace pm
