// The facade's tree operations on QTreeWidget.
//
// An item keeps its value and image index in user roles of column 0. Its
// check state lives in the item's own check state while the tree shows tick
// boxes, and in a user role of its own otherwise (and always for state 2, an
// item without a tick box, which the operator therefore cannot tick).
#include <QIcon>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVariant>
#include <algorithm>
#include <functional>

#include "platform/qt/qt_toolkit.h"
#include "platform/qt/toolkit_qstring.h"

namespace pm::ui {
namespace {

constexpr int kValueRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kCheckRole = Qt::UserRole + 2;

// SetTreeStyle finds this text again in the widget's style sheet to take it out, so adding and
// removing must use the same string.
const QString& HotTrackingSheet() {
  static const QString sheet = QStringLiteral("QTreeView::item:hover { text-decoration: underline; color: #1a4fa0; }");
  return sheet;
}

// Null for a null object, for another widget class and for a QTreeWidget whose "listView" is true.
// An unset property converts to false, so a plain QTreeWidget passes.
QTreeWidget* AsTree(QObject* object) {
  auto* tree = qobject_cast<QTreeWidget*>(object);
  return tree != nullptr && !tree->property("listView").toBool() ? tree : nullptr;
}

bool BoxesShown(const QTreeWidget* tree) { return tree->property("checkBoxes").toBool(); }

// A visible indicator wins over the kept role, because a click by the operator changes only the
// indicator and leaves the role behind. An item with neither reads as 2.
int ReadCheck(const QTreeWidgetItem* item) {
  const QVariant shown = item->data(0, Qt::CheckStateRole);
  if (shown.isValid()) return shown.value<Qt::CheckState>() == Qt::Unchecked ? 0 : 1;
  const QVariant kept = item->data(0, kCheckRole);
  return kept.isValid() ? kept.toInt() : 2;
}

// Every step is reported to the tree's handlers, which may write the item
// again; in each order below a read in between sees the old or the new state.
void ApplyCheck(QTreeWidgetItem* item, int check, bool boxes) {
  // Any number outside 0 to 2 becomes 2, so 7 or -1 leaves the item without a tick box.
  if (check < 0 || check > 2) check = 2;
  // The role is written while the old indicator still stands. Going from 1 to 2, ReadCheck still
  // answers 1 after this line and answers 2 once the indicator is cleared; clearing first would
  // briefly expose whatever stale number the role held.
  item->setData(0, kCheckRole, check);
  const bool box = boxes && check != 2;
  if (box) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, check == 1 ? Qt::Checked : Qt::Unchecked);
  } else {
    item->setData(0, Qt::CheckStateRole, QVariant());  // no indicator
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  }
}

// The number is stored even when no picture has it, so Describe gives back what was written; the
// empty icon then removes an earlier picture.
void ApplyImage(QTreeWidgetItem* item, int image, const QVariantList& images) {
  item->setData(0, kImageRole, image);
  item->setIcon(0, image >= 0 && image < images.size() ? images.at(image).value<QIcon>() : QIcon());
}

// Runs `job` on the window's thread (const operations too).
void OnTreeThread(const std::function<void()>& job) { QtToolkit::Instance().RunOnWindowThread(job); }

int LevelOf(const QTreeWidgetItem* item) {
  int level = 0;
  for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) ++level;
  return level;
}

TreeItem Describe(const QTreeWidgetItem* item) {
  TreeItem out;
  out.caption = FromQString(item->text(0));
  out.value = item->data(0, kValueRole).toInt();
  out.image = item->data(0, kImageRole).toInt();
  out.check = ReadCheck(item);
  out.level = LevelOf(item);
  return out;
}

// Walks the tree in display order, parents before their children and collapsed items included,
// counting `index` down: index 2 passes two items and returns the third. A null tree is accepted,
// so callers can hand over the result of AsTree unchecked.
QTreeWidgetItem* ItemAt(QTreeWidget* tree, int index) {
  if (tree == nullptr || index < 0) return nullptr;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if (index-- == 0) return *it;
  }
  return nullptr;
}

// The inverse of ItemAt: it must walk in the same order, or an index read here would address
// another item there.
int IndexOf(QTreeWidget* tree, const QTreeWidgetItem* item) {
  if (item == nullptr) return -1;
  int index = 0;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it, ++index) {
    if (*it == item) return index;
  }
  return -1;
}

}  // namespace

int QtToolkit::TreeItemCount(const Text& window, const Text& tree) const {
  int count = 0;
  OnTreeThread([&] {
    if (QTreeWidget* t = AsTree(FindControl(window, tree))) {
      for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) ++count;
    }
  });
  return count;
}

// The whole walk is one job, so the list is a single snapshot and not a series of separate reads.
// The job fills a local by reference, which relies on OnTreeThread waiting for it.
std::vector<TreeItem> QtToolkit::TreeItems(const Text& window, const Text& tree) const {
  std::vector<TreeItem> items;
  OnTreeThread([&] {
    QTreeWidget* t = AsTree(FindControl(window, tree));
    if (t == nullptr) return;
    for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) items.push_back(Describe(*it));
  });
  return items;
}

void QtToolkit::SetTreeItems(const Text& window, const Text& tree, const std::vector<TreeItem>& items) {
  OnTreeThread([&] {
    QTreeWidget* t = AsTree(FindControl(window, tree));
    if (t == nullptr) return;
    // Blocks only the tree widget's own signals; its model still notifies the view, so the display
    // follows the change.
    const QSignalBlocker quiet(t);
    t->clear();
    const bool boxes = BoxesShown(t);
    const QVariantList images = t->property("treeImages").toList();
    // Items are made detached and put into the tree in one go.
    QList<QTreeWidgetItem*> top;
    std::vector<QTreeWidgetItem*> branch;  // branch[l]: the last item of level l
    for (const TreeItem& item : items) {
      // The size of `branch` is the deepest level allowed here. Levels 0, 2, 1, 3 become 0, 1, 1,
      // 2: the second item is pulled up under the first, the third is its sibling, and the fourth
      // goes below the third.
      const int level = std::clamp(item.level, 0, static_cast<int>(branch.size()));
      // Cutting the branch to `level` entries makes its last one the parent of the new item; at
      // level 0 it is empty and must not be asked for one.
      branch.resize(static_cast<std::size_t>(level));
      auto* made = new QTreeWidgetItem(QStringList{ToQString(item.caption)});
      made->setData(0, kValueRole, item.value);
      ApplyImage(made, item.image, images);
      ApplyCheck(made, item.check, boxes);
      if (level == 0) {
        top.push_back(made);
      } else {
        // The parent takes ownership, so only the top-level items need to be handed to the tree
        // afterwards.
        branch.back()->addChild(made);
      }
      branch.push_back(made);
    }
    t->addTopLevelItems(top);
    // Expansion belongs to the view, so it can only be set once the items are in the tree.
    t->expandAll();
  });
}

void QtToolkit::ClearTree(const Text& window, const Text& tree) {
  OnTreeThread([&] {
    if (QTreeWidget* t = AsTree(FindControl(window, tree))) {
      const QSignalBlocker quiet(t);
      t->clear();
    }
  });
}

TreeItem QtToolkit::GetTreeItem(const Text& window, const Text& tree, int index) const {
  TreeItem item;
  OnTreeThread([&] {
    if (QTreeWidgetItem* found = ItemAt(AsTree(FindControl(window, tree)), index)) item = Describe(found);
  });
  return item;
}

int QtToolkit::TreeItemCheck(const Text& window, const Text& tree, int index) const {
  int check = -1;
  OnTreeThread([&] {
    if (QTreeWidgetItem* found = ItemAt(AsTree(FindControl(window, tree)), index)) check = ReadCheck(found);
  });
  return check;
}

void QtToolkit::SetTreeItemCheck(const Text& window, const Text& tree, int index, int check) {
  OnTreeThread([&] {
    QTreeWidget* t = AsTree(FindControl(window, tree));
    // A missing tree gives no item, so BoxesShown is not reached with null. No signal blocker
    // here, unlike in SetTreeChecks.
    if (QTreeWidgetItem* found = ItemAt(t, index)) ApplyCheck(found, check, BoxesShown(t));
  });
}

void QtToolkit::SetTreeChecks(const Text& window, const Text& tree, const std::vector<int>& checks) {
  OnTreeThread([&] {
    QTreeWidget* t = AsTree(FindControl(window, tree));
    if (t == nullptr) return;
    const QSignalBlocker quiet(t);
    const bool boxes = BoxesShown(t);
    std::size_t i = 0;
    // Items and states advance together and the shorter side ends the loop, so surplus states are
    // ignored.
    for (QTreeWidgetItemIterator it(t); *it != nullptr && i < checks.size(); ++it, ++i) {
      if (ReadCheck(*it) != checks[i]) ApplyCheck(*it, checks[i], boxes);
    }
  });
}

int QtToolkit::TreeSelectedItem(const Text& window, const Text& tree) const {
  int index = -1;
  OnTreeThread([&] {
    if (QTreeWidget* t = AsTree(FindControl(window, tree))) index = IndexOf(t, t->currentItem());
  });
  return index;
}

void QtToolkit::SetTreeSelectedItem(const Text& window, const Text& tree, int index) {
  OnTreeThread([&] {
    QTreeWidget* t = AsTree(FindControl(window, tree));
    if (t == nullptr) return;
    const QSignalBlocker quiet(t);
    if (QTreeWidgetItem* found = ItemAt(t, index)) {
      t->setCurrentItem(found, 0, QItemSelectionModel::ClearAndSelect);
      t->scrollToItem(found);
    } else {
      // Both calls are needed: clearSelection leaves the current item as it is, and
      // TreeSelectedItem reads the current item, so it would still return the old index.
      t->clearSelection();
      t->setCurrentItem(nullptr);
    }
  });
}

TreeStyle QtToolkit::GetTreeStyle(const Text& window, const Text& tree) const {
  TreeStyle style;
  OnTreeThread([&] {
    if (QTreeWidget* t = AsTree(FindControl(window, tree))) {
      style.checkBoxes = BoxesShown(t);
      style.hotTracking = t->property("hotTracking").toBool();
    }
  });
  return style;
}

void QtToolkit::SetTreeStyle(const Text& window, const Text& tree, const TreeStyle& style) {
  OnTreeThread([&] {
    QTreeWidget* t = AsTree(FindControl(window, tree));
    if (t == nullptr) return;
    if (BoxesShown(t) != style.checkBoxes) {
      const QSignalBlocker quiet(t);
      // The state is read before ApplyCheck moves it. When boxes are switched off, a ticked item
      // reads 1, gets 1 in its role and loses the indicator, so it still reads 1 afterwards.
      for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) ApplyCheck(*it, ReadCheck(*it), style.checkBoxes);
      t->setProperty("checkBoxes", style.checkBoxes);
    }
    if (t->property("hotTracking").toBool() != style.hotTracking) {
      t->setProperty("hotTracking", style.hotTracking);
      t->setMouseTracking(style.hotTracking);
      t->viewport()->setAttribute(Qt::WA_Hover, style.hotTracking);
      QString sheet = t->styleSheet();
      // Removing before adding keeps at most one copy of the rule and leaves the other rules in
      // the widget's own sheet alone.
      sheet.remove(HotTrackingSheet());
      if (style.hotTracking) sheet += HotTrackingSheet();
      t->setStyleSheet(sheet);
    }
  });
}

}  // namespace pm::ui
