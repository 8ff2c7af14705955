/*
 * Lets callers work Qt widgets through plain values: a window name, usually a control name, and
 * then text, numbers, flags or small structs. A widget enters through RegisterWindow, and later
 * calls reach it by the window's name, so registration has to come first. Controls are looked up
 * by FindControl on the window's thread, while RunOnWindowThread and PostToWindowThread carry work
 * there from other threads. The state sits behind one Impl pointer, which keeps its layout out of
 * this header.
 */
#pragma once
// The window-toolkit facade on Qt Widgets: the Toolkit the program installs.
// Controls are found by objectName among a registered window's children;
// calls from worker threads are carried out on the application's thread.
#include "platform/qt/toolkit.h"

namespace pm::ui {

class QtToolkit final : public Toolkit {
 public:
  // Defined out of line because building the object needs the complete Impl, which is only
  // declared here.
  QtToolkit();
  // Must also stay out of line: unique_ptr can delete an Impl only where its full definition is
  // visible, so defaulting this in the header would fail to compile in files that include it.
  ~QtToolkit() override;

  void RegisterWindow(QWidget* window) override;
  // Hands out the bare widget, so the facade no longer stands between the caller and Qt. Use the
  // pointer on the application's thread only, since Qt widgets may not be touched from another.
  QWidget* FindWindow(const Text& window) const override;
  bool WindowExists(const Text& window) const override;
  void ShowWindow(const Text& window) override;
  void HideWindow(const Text& window) override;
  void BringToFront(const Text& window) override;
  bool CloseWindow(const Text& window) override;
  void ShowModal(const Text& window, const Text& owner) override;

  ControlKind Kind(const Text& window, const Text& control) const override;
  TextList ControlNames(const Text& window) const override;

  Text GetText(const Text& window, const Text& control) const override;
  void SetText(const Text& window, const Text& control, const Text& text) override;
  bool GetChecked(const Text& window, const Text& control) const override;
  void SetChecked(const Text& window, const Text& control, bool checked) override;
  bool GetVisible(const Text& window, const Text& control) const override;
  void SetVisible(const Text& window, const Text& control, bool visible) override;
  bool GetEnabled(const Text& window, const Text& control) const override;
  void SetEnabled(const Text& window, const Text& control, bool enabled) override;
  int GetCurrentIndex(const Text& window, const Text& control) const override;
  void SetCurrentIndex(const Text& window, const Text& control, int index) override;
  Rect GetGeometry(const Text& window, const Text& control) const override;
  void SetGeometry(const Text& window, const Text& control, const Rect& rect) override;
  Text GetTag(const Text& window, const Text& control) const override;
  void SetTag(const Text& window, const Text& control, const Text& tag) override;
  int GetTimerPeriod(const Text& window, const Text& timer) const override;
  void SetTimerPeriod(const Text& window, const Text& timer, int milliseconds) override;

  int ItemCount(const Text& window, const Text& combo) const override;
  Text ItemText(const Text& window, const Text& combo, int index) const override;
  void AddItem(const Text& window, const Text& combo, const Text& text) override;
  void ClearItems(const Text& window, const Text& combo) override;

  int RowCount(const Text& window, const Text& list) const override;
  Text RowText(const Text& window, const Text& list, int row) const override;
  void SetRowText(const Text& window, const Text& list, int row, const Text& text) override;
  bool RowChecked(const Text& window, const Text& list, int row) const override;
  void SetRowChecked(const Text& window, const Text& list, int row, bool checked) override;
  bool RowGreyed(const Text& window, const Text& list, int row) const override;
  void SetRowGreyed(const Text& window, const Text& list, int row, bool greyed) override;
  int SelectedRow(const Text& window, const Text& list) const override;
  void SetSelectedRow(const Text& window, const Text& list, int row) override;
  std::vector<int> SelectedRows(const Text& window, const Text& list) const override;
  void SetRowSelected(const Text& window, const Text& list, int row, bool selected) override;
  int AddRow(const Text& window, const Text& list, const Text& text) override;
  // Rows are addressed by position, so a deletion moves the later ones up. With rows 0 to 4,
  // deleting 1 and then 3 removes the row that began as 4; delete from the highest number down to
  // avoid this.
  void DeleteRow(const Text& window, const Text& list, int row) override;
  void ClearRows(const Text& window, const Text& list) override;

  void AddListRow(const Text& window, const Text& view, const TextList& cells) override;
  int ListRowCount(const Text& window, const Text& view) const override;
  TextList ListRow(const Text& window, const Text& view, int row) const override;
  void ClearListRows(const Text& window, const Text& view) override;
  void ScrollToListRow(const Text& window, const Text& view, int row) override;

  int TreeItemCount(const Text& window, const Text& tree) const override;
  std::vector<TreeItem> TreeItems(const Text& window, const Text& tree) const override;
  void SetTreeItems(const Text& window, const Text& tree, const std::vector<TreeItem>& items) override;
  void ClearTree(const Text& window, const Text& tree) override;
  TreeItem GetTreeItem(const Text& window, const Text& tree, int index) const override;
  int TreeItemCheck(const Text& window, const Text& tree, int index) const override;
  // The check is an int, not a bool as for list rows, which leaves room for more than two states.
  // Don't narrow it to true and false.
  void SetTreeItemCheck(const Text& window, const Text& tree, int index, int check) override;
  // Takes the checks in a single call, so a worker needn't cross to the window's thread once per
  // item.
  void SetTreeChecks(const Text& window, const Text& tree, const std::vector<int>& checks) override;
  int TreeSelectedItem(const Text& window, const Text& tree) const override;
  void SetTreeSelectedItem(const Text& window, const Text& tree, int index) override;
  TreeStyle GetTreeStyle(const Text& window, const Text& tree) const override;
  void SetTreeStyle(const Text& window, const Text& tree, const TreeStyle& style) override;

  void ProcessEvents() override;
  void RunQueuedJobs() override;
  bool OnWindowThread() const override;
  // The job comes by reference and may be a temporary that dies when the caller's statement ends,
  // so it must be run or copied before this returns.
  void RunOnWindowThread(const std::function<void()>& job) override;
  // Taken by value so that the job can be moved into storage and outlive the call. Whatever it
  // captures must live as long; a reference to a caller's local may dangle by the time it runs.
  void PostToWindowThread(std::function<void()> job) override;

 private:
  // The named control, on the window's thread only.
  QObject* FindControl(const Text& window, const Text& control) const;
  struct Impl;
  // Sole owner of the state, which also makes the toolkit non-copyable. Constness stops at the
  // pointer, so the const getters can still change what Impl holds.
  std::unique_ptr<Impl> impl_;
};

// Makes the process's one QtToolkit (on the first call, on the thread that
// runs the QApplication) and installs it. It is never destroyed: workers may
// still call the facade while the process ends.
QtToolkit& InstallQtToolkit();

}  // namespace pm::ui
