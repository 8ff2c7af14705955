#include "run/run_view.h"

namespace pm {
namespace {

class NoRunView final : public RunView {
 public:
  void SetSiteGreyed(int, bool) override {}
  bool SiteGreyed(int) const override { return false; }
  int SelectedSite() const override { return 0; }
  void DisableStopSelected() override {}
  void ShowLog() override {}
  void CloseLog() override {}
  void ShowEndMessage(const Text&) override {}
};

}  // namespace

RunView& RunView::None() {
  static NoRunView view;
  return view;
}

}  // namespace pm
