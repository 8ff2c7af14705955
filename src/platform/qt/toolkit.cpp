/*
 * Keeps the process-wide choice of toolkit and supplies the answers given before one is chosen.
 * Callers reach the facade through Instance, which reads one atomic pointer and falls back to a
 * static object whose methods do nothing or return the empty value, so no caller has to test for
 * null. Install swaps that pointer and passes the same toolkit on as the window thread. The
 * interaction functions do not depend on the pointer; they forward to the free functions of the
 * same names.
 */
#include "platform/qt/toolkit.h"

#include <atomic>
#include <utility>

namespace pm::ui {
namespace {

// The toolkit without windows: every window is missing.
class NoWindows final : public Toolkit {
 public:
  void RegisterWindow(QWidget*) override {}
  QWidget* FindWindow(const Text&) const override { return nullptr; }
  bool WindowExists(const Text&) const override { return false; }
  void ShowWindow(const Text&) override {}
  void HideWindow(const Text&) override {}
  void BringToFront(const Text&) override {}
  bool CloseWindow(const Text&) override { return false; }
  void ShowModal(const Text&, const Text&) override {}

  ControlKind Kind(const Text&, const Text&) const override { return ControlKind::None; }
  TextList ControlNames(const Text&) const override { return {}; }

  Text GetText(const Text&, const Text&) const override { return {}; }
  void SetText(const Text&, const Text&, const Text&) override {}
  bool GetChecked(const Text&, const Text&) const override { return false; }
  void SetChecked(const Text&, const Text&, bool) override {}
  bool GetVisible(const Text&, const Text&) const override { return false; }
  void SetVisible(const Text&, const Text&, bool) override {}
  bool GetEnabled(const Text&, const Text&) const override { return false; }
  void SetEnabled(const Text&, const Text&, bool) override {}
  // -1 and not 0, because 0 would name the first item.
  int GetCurrentIndex(const Text&, const Text&) const override { return -1; }
  void SetCurrentIndex(const Text&, const Text&, int) override {}
  Rect GetGeometry(const Text&, const Text&) const override { return {}; }
  void SetGeometry(const Text&, const Text&, const Rect&) override {}
  Text GetTag(const Text&, const Text&) const override { return {}; }
  void SetTag(const Text&, const Text&, const Text&) override {}
  int GetTimerPeriod(const Text&, const Text&) const override { return 0; }
  void SetTimerPeriod(const Text&, const Text&, int) override {}

  int ItemCount(const Text&, const Text&) const override { return 0; }
  Text ItemText(const Text&, const Text&, int) const override { return {}; }
  void AddItem(const Text&, const Text&, const Text&) override {}
  void ClearItems(const Text&, const Text&) override {}

  int RowCount(const Text&, const Text&) const override { return 0; }
  Text RowText(const Text&, const Text&, int) const override { return {}; }
  void SetRowText(const Text&, const Text&, int, const Text&) override {}
  bool RowChecked(const Text&, const Text&, int) const override { return false; }
  void SetRowChecked(const Text&, const Text&, int, bool) override {}
  bool RowGreyed(const Text&, const Text&, int) const override { return false; }
  void SetRowGreyed(const Text&, const Text&, int, bool) override {}
  int SelectedRow(const Text&, const Text&) const override { return -1; }
  void SetSelectedRow(const Text&, const Text&, int) override {}
  std::vector<int> SelectedRows(const Text&, const Text&) const override { return {}; }
  void SetRowSelected(const Text&, const Text&, int, bool) override {}
  // No row was added, so there is no index to give.
  int AddRow(const Text&, const Text&, const Text&) override { return -1; }
  void DeleteRow(const Text&, const Text&, int) override {}
  void ClearRows(const Text&, const Text&) override {}

  void AddListRow(const Text&, const Text&, const TextList&) override {}
  int ListRowCount(const Text&, const Text&) const override { return 0; }
  TextList ListRow(const Text&, const Text&, int) const override { return {}; }
  void ClearListRows(const Text&, const Text&) override {}
  void ScrollToListRow(const Text&, const Text&, int) override {}

  int TreeItemCount(const Text&, const Text&) const override { return 0; }
  std::vector<TreeItem> TreeItems(const Text&, const Text&) const override { return {}; }
  void SetTreeItems(const Text&, const Text&, const std::vector<TreeItem>&) override {}
  void ClearTree(const Text&, const Text&) override {}
  TreeItem GetTreeItem(const Text&, const Text&, int) const override { return {}; }
  // -1 lies outside the states 0 to 2, so a caller can tell a missing item from an unticked one.
  int TreeItemCheck(const Text&, const Text&, int) const override { return -1; }
  void SetTreeItemCheck(const Text&, const Text&, int, int) override {}
  void SetTreeChecks(const Text&, const Text&, const std::vector<int>&) override {}
  int TreeSelectedItem(const Text&, const Text&) const override { return -1; }
  void SetTreeSelectedItem(const Text&, const Text&, int) override {}
  TreeStyle GetTreeStyle(const Text&, const Text&) const override { return {}; }
  void SetTreeStyle(const Text&, const Text&, const TreeStyle&) override {}

  void ProcessEvents() override {}
  // False on every thread, so no caller may take itself to be on the window's thread while this
  // object answers.
  bool OnWindowThread() const override { return false; }
  // The job is discarded and the call returns at once; a result that the job was to fill keeps the
  // value its caller gave it beforehand.
  void RunOnWindowThread(const std::function<void()>&) override {}
  void PostToWindowThread(std::function<void()>) override {}
};

NoWindows noWindows;
// Not owned; null means that noWindows answers.
std::atomic<Toolkit*> installedToolkit{nullptr};

}  // namespace

Toolkit& Toolkit::Instance() {
  // Acquire pairs with the release in Install: a thread that sees the new pointer also sees the
  // toolkit's construction completed before it was installed.
  Toolkit* toolkit = installedToolkit.load(std::memory_order_acquire);
  return toolkit != nullptr ? *toolkit : noWindows;
}

Toolkit* Toolkit::Install(Toolkit* toolkit) {
  // Done before the exchange, so a thread that obtains the new toolkit from Instance does so after
  // this call.
  InstallWindowThread(toolkit);
  return installedToolkit.exchange(toolkit, std::memory_order_acq_rel);
}

// The `ui::` is needed: a plain Ask() would find this member first and call itself without end.
// The same holds for the two functions below.
Interactions& Toolkit::Ask() { return ui::Ask(); }

std::unique_ptr<Interactions> Toolkit::SetInteractions(std::unique_ptr<Interactions> interactions) {
  // Ownership moves in with the argument, and the previous object comes back owned by the caller,
  // who destroys it by dropping the result.
  return ui::SetInteractions(std::move(interactions));
}

Answer Toolkit::MessageBox(const Text& text, const Text& title, Buttons buttons, bool warning) {
  return ui::MessageBox(text, title, buttons, warning);
}

}  // namespace pm::ui
