#pragma once
// The window-toolkit facade: every read or write of a control goes through
// here, by window name and control name, with GB18030 `Text` in and out.
// Only the windows (gui/) and the start-up (app/) link it; the engine names
// no window or control (CMake refuses an engine library that links this one).
// The interactions (platform/interactions.h) and the window-thread hand-off
// (platform/window_thread.h) are the engine's, and the toolkit carries them.
//
// Windows are the top-level widgets registered with RegisterWindow (their
// objectName is the window name); controls are found among a window's children
// by objectName. A call from a worker thread is carried out on the window's
// thread (blocking until done); the window's thread must keep processing events
// while a worker may be waiting on it.
//
// A call naming a window or control that does not exist does nothing and
// returns the empty value (empty text, false, -1 for indexes, 0 for counts).
//
// Property semantics: visible and enabled are the control's own flags (a
// control inside a hidden window or a disabled group still reads as visible or
// enabled); a window's visible flag is whether it is on screen. Multi-line
// edit boxes give and take CR LF line breaks. A QListWidget gets tick boxes on
// added rows when its name starts with "选择列表框" or it carries the dynamic
// property "checkList" = true. A QTreeWidget is a Tree unless it carries the
// dynamic property "listView" = true; QTableView and plain QTreeView (over any
// model that can insert rows) are list views.
#include <functional>
#include <memory>
#include <vector>

#include "platform/interactions.h"
#include "platform/text.h"
#include "platform/tree_item.h"
#include "platform/window_thread.h"

class QObject;
class QWidget;

namespace pm::ui {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// What a control is, as the configuration store's control table needs it.
enum class ControlKind {
  None,  // no such control
  Window,
  EditBox,  // QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox
  CheckBox,
  RadioButton,
  ComboBox,
  CheckList,  // QListWidget (list box or check-list box); greyed row = not enabled
  ListView,   // QTableView, QTreeView over a model, QTreeWidget with "listView" (log)
  Tree,       // QTreeWidget with tick boxes (category tree)
  Button,     // QPushButton, QToolButton (picture buttons too)
  Label,
  Link,  // a button or label whose name starts with "链接" or "超级链接框"
  GroupBox,
  Picture,  // a QLabel with a picture or a name starting with "图片"
  Timer,    // QTimer child of the window (enabled = running)
};

// The two display styles of such a tree.
struct TreeStyle {
  bool checkBoxes = false;   // items with state 0 or 1 show a tick box
  bool hotTracking = false;  // the item under the mouse is underlined
  bool operator==(const TreeStyle&) const = default;
};

class Toolkit : public WindowThread {
 public:
  // The installed toolkit. Until one is installed, a stand-in without windows
  // answers: every window is missing, nothing runs on a window thread (jobs
  // for it are dropped) and events are not processed. The program (and a
  // test that drives real widgets) installs the Qt one (platform/qt/qt_toolkit.h).
  static Toolkit& Instance();
  // Installs `toolkit` (not owned; it must outlive every use, so in practice
  // it lives as long as the process; nullptr: the stand-in), also as the
  // window thread, and returns the one installed before.
  static Toolkit* Install(Toolkit* toolkit);
  virtual ~Toolkit() = default;

  // Windows.
  virtual void RegisterWindow(QWidget* window) = 0;  // by its objectName; forgotten when destroyed
  virtual QWidget* FindWindow(const Text& window) const = 0;
  virtual bool WindowExists(const Text& window) const = 0;
  virtual void ShowWindow(const Text& window) = 0;
  virtual void HideWindow(const Text& window) = 0;
  virtual void BringToFront(const Text& window) = 0;
  // Sends a close request; the window's close handler may refuse it. True when it closed.
  virtual bool CloseWindow(const Text& window) = 0;
  // Shows the window modally, owned by `owner`; returns when it is closed.
  virtual void ShowModal(const Text& window, const Text& owner) = 0;

  // Controls. An empty control name addresses the window itself (caption,
  // visible, enabled, geometry).
  virtual ControlKind Kind(const Text& window, const Text& control) const = 0;
  // Every named control of a window, in creation (tab) order.
  virtual TextList ControlNames(const Text& window) const = 0;

  // Edit box text; caption of a button, label, link, group box or window;
  // combo box: the current item's text (write: selects the item with that
  // text, or sets the edit text of an editable combo).
  virtual Text GetText(const Text& window, const Text& control) const = 0;
  virtual void SetText(const Text& window, const Text& control, const Text& text) = 0;
  virtual bool GetChecked(const Text& window, const Text& control) const = 0;
  virtual void SetChecked(const Text& window, const Text& control, bool checked) = 0;
  virtual bool GetVisible(const Text& window, const Text& control) const = 0;
  virtual void SetVisible(const Text& window, const Text& control, bool visible) = 0;
  virtual bool GetEnabled(const Text& window, const Text& control) const = 0;
  virtual void SetEnabled(const Text& window, const Text& control, bool enabled) = 0;
  // Combo box or list box current item (-1 for none).
  virtual int GetCurrentIndex(const Text& window, const Text& control) const = 0;
  virtual void SetCurrentIndex(const Text& window, const Text& control, int index) = 0;
  virtual Rect GetGeometry(const Text& window, const Text& control) const = 0;
  virtual void SetGeometry(const Text& window, const Text& control, const Rect& rect) = 0;
  // A text kept on the control (the "tag" property).
  virtual Text GetTag(const Text& window, const Text& control) const = 0;
  virtual void SetTag(const Text& window, const Text& control, const Text& tag) = 0;
  // Timer period in ms; 0 stops it.
  virtual int GetTimerPeriod(const Text& window, const Text& timer) const = 0;
  virtual void SetTimerPeriod(const Text& window, const Text& timer, int milliseconds) = 0;

  // Combo box items.
  virtual int ItemCount(const Text& window, const Text& combo) const = 0;
  virtual Text ItemText(const Text& window, const Text& combo, int index) const = 0;
  virtual void AddItem(const Text& window, const Text& combo, const Text& text) = 0;
  virtual void ClearItems(const Text& window, const Text& combo) = 0;

  // Check-list rows.
  virtual int RowCount(const Text& window, const Text& list) const = 0;
  virtual Text RowText(const Text& window, const Text& list, int row) const = 0;
  virtual void SetRowText(const Text& window, const Text& list, int row, const Text& text) = 0;
  virtual bool RowChecked(const Text& window, const Text& list, int row) const = 0;
  virtual void SetRowChecked(const Text& window, const Text& list, int row, bool checked) = 0;
  virtual bool RowGreyed(const Text& window, const Text& list, int row) const = 0;
  virtual void SetRowGreyed(const Text& window, const Text& list, int row, bool greyed) = 0;
  virtual int SelectedRow(const Text& window, const Text& list) const = 0;
  virtual void SetSelectedRow(const Text& window, const Text& list, int row) = 0;
  // Multi-selection list boxes: every selected row, and selecting one row more or less.
  virtual std::vector<int> SelectedRows(const Text& window, const Text& list) const = 0;
  virtual void SetRowSelected(const Text& window, const Text& list, int row, bool selected) = 0;
  virtual int AddRow(const Text& window, const Text& list, const Text& text) = 0;  // index of the new row
  virtual void DeleteRow(const Text& window, const Text& list, int row) = 0;
  virtual void ClearRows(const Text& window, const Text& list) = 0;

  // List-view rows (columns of cells).
  virtual void AddListRow(const Text& window, const Text& view, const TextList& cells) = 0;
  virtual int ListRowCount(const Text& window, const Text& view) const = 0;
  virtual TextList ListRow(const Text& window, const Text& view, int row) const = 0;
  virtual void ClearListRows(const Text& window, const Text& view) = 0;
  virtual void ScrollToListRow(const Text& window, const Text& view, int row) = 0;

  // Tree items (a QTreeWidget that is a Tree), addressed by their index in
  // tree order. Pictures come from the widget's property "treeImages" (a list
  // of QIcon set by the window): image n shows entry n, when there is one.
  // Programmatic changes of the selection and bulk writes are not reported to
  // the tree's handlers; SetTreeItemCheck is, as a click on the tick box is.
  virtual int TreeItemCount(const Text& window, const Text& tree) const = 0;
  virtual std::vector<TreeItem> TreeItems(const Text& window, const Text& tree) const = 0;
  // Replaces every item. A level deeper than one below the item before it
  // counts as one below (the first item is on the top level).
  virtual void SetTreeItems(const Text& window, const Text& tree, const std::vector<TreeItem>& items) = 0;
  virtual void ClearTree(const Text& window, const Text& tree) = 0;
  virtual TreeItem GetTreeItem(const Text& window, const Text& tree,
                               int index) const = 0;                                     // empty item when out of range
  virtual int TreeItemCheck(const Text& window, const Text& tree, int index) const = 0;  // -1 when out of range
  virtual void SetTreeItemCheck(const Text& window, const Text& tree, int index, int check) = 0;
  // The check state of every item in tree order; a shorter list leaves the rest.
  virtual void SetTreeChecks(const Text& window, const Text& tree, const std::vector<int>& checks) = 0;
  virtual int TreeSelectedItem(const Text& window, const Text& tree) const = 0;           // -1 for none
  virtual void SetTreeSelectedItem(const Text& window, const Text& tree, int index) = 0;  // out of range: none
  virtual TreeStyle GetTreeStyle(const Text& window, const Text& tree) const = 0;
  virtual void SetTreeStyle(const Text& window, const Text& tree, const TreeStyle& style) = 0;

  // Handles the queued window events before returning (window's thread only;
  // from a worker it only yields).
  virtual void ProcessEvents() = 0;
  // OnWindowThread, RunOnWindowThread (waits; at once when already there),
  // PostToWindowThread (returns without waiting) and RunQueuedJobs come from
  // WindowThread.

  // Modal and outward interactions (see Interactions). They are process-wide:
  // the same whichever toolkit is installed.
  static Interactions& Ask();
  // Replaces the interactions (tests install scripted ones); returns the old.
  // Until something is installed, a silent stand-in answers: Ok for an Ok box,
  // Cancel and No for questions, empty dialogs, no power-off.
  static std::unique_ptr<Interactions> SetInteractions(std::unique_ptr<Interactions> interactions);

  // Shorthand for Ask().MessageBox.
  static Answer MessageBox(const Text& text, const Text& title = Text(), Buttons buttons = Buttons::Ok,
                           bool warning = false);

 protected:
  Toolkit() = default;
};

// Shorthand for Toolkit::Instance().
inline Toolkit& Ui() { return Toolkit::Instance(); }

}  // namespace pm::ui
