/*
 * Turns mouse and button events of the category tree into calls of the tree rules and the category
 * reader. An event filter sees each mouse press before the tree does and notes whether it hit a
 * tick box; the current-item handler, which runs while the tree handles that same press, reads the
 * note. Connecting also hands the site form the functions that show and store the category fields,
 * and the earlier ones return when the tree is destroyed.
 */
#include "gui/main_window/category_tree_hooks.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "gui/main_window/category_reader.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/category_tree.h"
#include "gui/main_window/site_form.h"

namespace pm {
namespace {

// Counts items depth first, parents before their children, from 0. An item that is not in the tree
// gives -1.
int IndexOf(QTreeWidget* tree, const QTreeWidgetItem* item) {
  int index = 0;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it, ++index)
    if (*it == item) return index;
  return -1;
}

// Image 0: a category that takes articles (a page with lines); image 1: one
// that does not (a folder).
QIcon DrawCategoryPicture(bool channel) {
  QPixmap pixmap(32, 32);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 80, 100), 2));
  if (channel) {
    p.setBrush(QColor(235, 190, 80));
    p.drawRoundedRect(QRectF(3, 8, 26, 19), 2, 2);
    p.setBrush(QColor(250, 215, 120));
    p.drawRoundedRect(QRectF(3, 5, 11, 6), 2, 2);
  } else {
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7, 3, 18, 26), 2, 2);
    p.setPen(QPen(QColor(60, 120, 200), 2));
    for (int y : {10, 15, 20}) p.drawLine(11, y, 21, y);
  }
  return QIcon(pixmap);
}

// Watches the tree's viewport: a right-button press opens the category page
// (and selects nothing), a press on a tick box does not count as choosing
// the item for the tick-moving rule.
class TreeMouse final : public QObject {
 public:
  // The tree owns this object, so both go together. The filter sits on the viewport because that
  // is the widget of an item view that receives the mouse events.
  explicit TreeMouse(QTreeWidget* tree) : QObject(tree), tree_(tree) { tree->viewport()->installEventFilter(this); }
  // True from a left or other non-right press on a tick box until the button is released. Without
  // it, ticking a box in another row would also run the tick-moving rule.
  bool pressOnTickBox = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) pressOnTickBox = false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      // Opens the page of the item already selected, not of the one under the pointer. Returning
      // true keeps the press from the tree, so the current item does not change.
      OpenCategoryPage();
      return true;
    }
    pressOnTickBox = OnTickBox(mouse->position().toPoint());
    return false;
  }

 private:
  bool OnTickBox(const QPoint& pos) const {
    QTreeWidgetItem* item = tree_->itemAt(pos);
    // An item without check state data has no tick box to hit.
    if (item == nullptr || !item->data(0, Qt::CheckStateRole).isValid()) return false;
    // The tree offers no direct query for the box, so the style is asked with an option describing
    // the row. Icon, text and sizes are filled in because the style may use them to place the box.
    QStyleOptionViewItem option;
    option.initFrom(tree_->viewport());
    option.rect = tree_->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    if (!item->icon(0).isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = tree_->iconSize().isValid() ? tree_->iconSize() : QSize(16, 16);
    option.text = item->text(0);
    const QRect box = tree_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree_);
    // Two pixels of margin on each side: a box 13 pixels wide accepts presses over 17.
    return box.adjusted(-2, -2, 2, 2).contains(pos);
  }

  QTreeWidget* tree_;
};

}  // namespace

void ConnectCategoryTree(QWidget* window, CategoryTreeHooks hooks) {
  auto* tree = gui::FindIn<QTreeWidget>(*window, gui::main::kCategoryTree);
  if (tree == nullptr) return;
  // The position in the list is the image number of the items: 0 takes articles, 1 is a channel.
  tree->setProperty("treeImages", QVariantList{DrawCategoryPicture(false), DrawCategoryPicture(true)});
  auto* mouse = new TreeMouse(tree);

  // There is no current item once the tree is emptied, hence the null check.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [mouse](QTreeWidgetItem* current) {
    if (current != nullptr && !mouse->pressOnTickBox) OnCategorySelected();
  });
  // The rule writes the item again, which is reported again: once is enough.
  auto checking = std::make_shared<bool>(false);
  QObject::connect(tree, &QTreeWidget::itemChanged, tree, [tree, checking](QTreeWidgetItem* item) {
    if (*checking) return;
    *checking = true;
    OnCategoryCheckChanged(IndexOf(tree, item));
    *checking = false;
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [] { OpenCategoryPage(); });

  using namespace gui::main;
  auto button = [window](Control name) { return gui::FindIn<QAbstractButton>(*window, name); };
  const std::pair<Control, CategoryCheckMode> modes[] = {{kTickAllCategories, CategoryCheckMode::All},
                                                         {kTickNoCategories, CategoryCheckMode::None},
                                                         {kInvertCategoryTicks, CategoryCheckMode::Invert}};
  for (const auto& [name, mode] : modes) {
    // A button missing from the window is skipped. The mode is copied into the handler, which
    // outlives the loop.
    if (QAbstractButton* b = button(name))
      QObject::connect(b, &QAbstractButton::clicked, b, [mode = mode] { SetAllCategoryChecks(mode); });
  }
  if (QAbstractButton* read = button(kReadCategories)) {
    // The hooks are copied for the same reason, and the directory is asked for at each press, so a
    // later change of it counts.
    QObject::connect(read, &QAbstractButton::clicked, read, [hooks] {
      const Text dir = hooks.programDir ? hooks.programDir() : Text();
      if (hooks.sessionFromForm) {
        ReadCategoryListUsing(false, dir, hooks.sessionFromForm);
      } else {
        ReadCategoryList(false, dir);
      }
    });
  }
  // This finds the tree by the window's name, so the window must be registered with the toolkit by
  // now.
  ApplyTreeStyles();

  // Keeps the hooks that were set before, for the handler below to put back. That handler runs
  // when the tree is already being torn down and so touches only the saved hooks.
  auto before = std::make_shared<CategoryFormHooks>(
      SetCategoryFormHooks({[](const SiteConfig& site) { ShowCategoryTreeOf(site); },
                            [](SiteConfig& site) { StoreCategoryTreeInto(site); }}));
  QObject::connect(tree, &QObject::destroyed, [before] { SetCategoryFormHooks(*before); });
}

}  // namespace pm
