// The facade's tree operations against a real QTreeWidget (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "platform/qt/toolkit.h"

namespace pm::ui {
namespace {

// Fixture with one real QTreeWidget in a registered window. Tests write through Ui() and then
// check both what the facade reads back and what the widget itself holds. The two counters are fed
// by the widget's own signals, which is how a test tells a reported change from a silent one.
class ToolkitTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->setObjectName(QString::fromUtf8("树测试窗口"));
    tree_ = new QTreeWidget(window_.get());
    tree_->setObjectName(QString::fromUtf8("树型框"));
    tree_->setHeaderHidden(true);
    QPixmap red(16, 16), grey(16, 16);
    red.fill(Qt::red);
    grey.fill(Qt::gray);
    tree_->setProperty("treeImages", QVariantList{QIcon(red), QIcon(grey)});
    // Both signals are connected before a test fills the tree, so even changes made while filling
    // would be counted.
    QObject::connect(tree_, &QTreeWidget::itemChanged, [this] { ++itemChanges_; });
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, [this] { ++currentChanges_; });
    Ui().RegisterWindow(window_.get());
  }

  Text W() const { return Gb("树测试窗口"); }
  Text T() const { return Gb("树型框"); }

  // Collects the check value of each item in the facade's flat order, parents before their
  // children: 0 is unticked, 1 ticked and 2 an item without a tick box.
  std::vector<int> Checks() const {
    std::vector<int> checks;
    for (const TreeItem& item : Ui().TreeItems(W(), T())) checks.push_back(item.check);
    return checks;
  }

  // Owns the tree as its Qt parent, so tree_ is valid only while the window lives.
  std::unique_ptr<QWidget> window_;
  QTreeWidget* tree_ = nullptr;
  int itemChanges_ = 0;
  int currentChanges_ = 0;
};

TEST_F(ToolkitTreeTest, ItemsRoundTripWithLevelsValuesImagesAndChecks) {
  Ui().SetTreeStyle(W(), T(), {.checkBoxes = true, .hotTracking = true});
  EXPECT_EQ(Ui().GetTreeStyle(W(), T()), (TreeStyle{true, true}));
  // Each entry is text, value, image, check and level. The levels 0, 1, 2, 0, 1 alone define the
  // nesting: 北京 ends up below 国内, which is below 新闻, and 体育 is below 频道.
  const std::vector<TreeItem> items = {
      {Gb("新闻[1]"), 1, 0, 1, 0}, {Gb("国内[4]"), 4, 0, 0, 1}, {Gb("北京[5]"), 5, 0, 1, 2},
      {Gb("频道[3]"), 3, 1, 2, 0}, {Gb("体育[7]"), 7, 0, 0, 1},
  };
  Ui().SetTreeItems(W(), T(), items);
  EXPECT_EQ(Ui().TreeItems(W(), T()), items);
  EXPECT_EQ(Ui().TreeItemCount(W(), T()), 5);
  EXPECT_EQ(itemChanges_ + currentChanges_, 0) << "filling the tree reports nothing";

  // The hierarchy and the pictures as the widget shows them.
  ASSERT_EQ(tree_->topLevelItemCount(), 2);
  EXPECT_EQ(tree_->topLevelItem(0)->child(0)->child(0)->text(0), QString::fromUtf8("北京[5]"));
  EXPECT_EQ(tree_->topLevelItem(1)->child(0)->text(0), QString::fromUtf8("体育[7]"));
  EXPECT_FALSE(tree_->topLevelItem(1)->icon(0).isNull());
  // Check value 2 must clear the flag and the role data alike, because Qt draws a box whenever the
  // role holds a valid state.
  EXPECT_FALSE(tree_->topLevelItem(1)->flags().testFlag(Qt::ItemIsUserCheckable));
  EXPECT_FALSE(tree_->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
  EXPECT_EQ(tree_->topLevelItem(0)->checkState(0), Qt::Checked);

  EXPECT_EQ(Ui().GetTreeItem(W(), T(), 4), items[4]);
  // Index 5 is one past the last of five items and yields a default item; a bad index asked for
  // its check yields -1.
  EXPECT_EQ(Ui().GetTreeItem(W(), T(), 5), TreeItem{});
  EXPECT_EQ(Ui().TreeItemCheck(W(), T(), -1), -1);

  // Levels deeper than one below the item before count as one below.
  Ui().SetTreeItems(W(), T(), {{"a", 1, 0, 0, 2}, {"b", 2, 0, 0, 3}, {"c", 3, 0, 0, 1}});
  // The levels asked for were 2, 3 and 1. The first item has nothing before it and lands on 0, the
  // second is cut to 1, and the third keeps its 1.
  std::vector<int> levels;
  for (const TreeItem& item : Ui().TreeItems(W(), T())) levels.push_back(item.level);
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 1}));

  Ui().ClearTree(W(), T());
  EXPECT_EQ(Ui().TreeItemCount(W(), T()), 0);
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), -1);
}

TEST_F(ToolkitTreeTest, ChecksSingleAndBulkAndWithoutTickBoxes) {
  Ui().SetTreeStyle(W(), T(), {.checkBoxes = true});
  Ui().SetTreeItems(W(), T(), {{"a", 1, 0, 0, 0}, {"b", 2, 1, 2, 0}, {"c", 3, 0, 1, 0}});

  Ui().SetTreeItemCheck(W(), T(), 0, 1);
  // Only "at least one" is required, so the test does not depend on how many signals a single
  // write causes.
  EXPECT_GT(itemChanges_, 0) << "a single write is reported like a click";
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2, 1}));

  // Reset so that the single write above does not count against the bulk write.
  itemChanges_ = 0;
  Ui().SetTreeChecks(W(), T(), {0, 2, 0, 1});  // one more than there are items
  EXPECT_EQ(Checks(), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(itemChanges_, 0) << "a bulk write is not reported";
  // A list shorter than the tree changes just the leading items: "a" becomes 1 while "b" and "c"
  // keep 2 and 0.
  Ui().SetTreeChecks(W(), T(), {1});
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2, 0}));

  // Hiding the tick boxes keeps every state, also one the operator changed.
  tree_->topLevelItem(2)->setCheckState(0, Qt::Checked);
  Ui().SetTreeStyle(W(), T(), {.checkBoxes = false});
  // The role data is gone while the check still reads 1, so the facade has to keep the state
  // somewhere other than in the visible tick box.
  EXPECT_FALSE(tree_->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2, 1}));
  Ui().SetTreeStyle(W(), T(), {.checkBoxes = true});
  EXPECT_EQ(tree_->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2, 1}));
}

TEST_F(ToolkitTreeTest, TheSpaceKeyTicksOnlyItemsWithATickBox) {
  Ui().SetTreeStyle(W(), T(), {.checkBoxes = true});
  Ui().SetTreeItems(W(), T(), {{"a", 1, 0, 0, 0}, {"b", 2, 1, 2, 0}});
  window_->show();
  for (int index : {0, 1}) {
    Ui().SetTreeSelectedItem(W(), T(), index);
    // sendEvent delivers at once and does not take ownership, so events on the stack are fine.
    // Item 0 goes from 0 to 1, and item 1 must stay at 2.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(tree_, &press);
    QApplication::sendEvent(tree_, &release);
  }
  EXPECT_EQ(Checks(), (std::vector<int>{1, 2}));
}

TEST_F(ToolkitTreeTest, ProgrammaticSelectionIsNotReported) {
  Ui().SetTreeItems(W(), T(), {{"a", 1, 0, 0, 0}, {"b", 2, 0, 0, 1}, {"c", 3, 0, 0, 0}});
  Ui().SetTreeSelectedItem(W(), T(), 1);
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 1);
  EXPECT_TRUE(tree_->topLevelItem(0)->child(0)->isSelected());
  // Index 3 is past the last item and clears the selection instead of keeping item 1.
  Ui().SetTreeSelectedItem(W(), T(), 3);
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), -1);
  EXPECT_EQ(currentChanges_, 0);
  // The operator's change is.
  tree_->setCurrentItem(tree_->topLevelItem(1));
  EXPECT_EQ(currentChanges_, 1);
  // The second top-level item has flat index 2, because the child "b" takes index 1.
  EXPECT_EQ(Ui().TreeSelectedItem(W(), T()), 2);
}

}  // namespace
}  // namespace pm::ui
