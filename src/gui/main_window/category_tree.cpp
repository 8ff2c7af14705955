/*
 * Ticks, stores and refills the category tree through the toolkit facade, which addresses an item
 * by its index. The functions keep no copy of the items: they read the tree as it is now, decide,
 * and write back by index. Items with kNoTickImage hold check state 2, and the tick rules leave
 * them there.
 */
#include "gui/main_window/category_tree.h"

#include <algorithm>

#include "config/category_tree_data.h"
#include "gui/main_window/main_window_controls.h"
#include "platform/gbtext.h"
#include "platform/window_names.h"
#include "twcms/admin_session.h"

namespace pm {
namespace {

const Text& Main() { return gui::WindowName<gui::main::Window>(); }

const Text& Tree() {
  static const Text name = gui::main::kCategoryTree.Gb();
  return name;
}

}  // namespace

void ApplyTreeStyles() { ui::Ui().SetTreeStyle(Main(), Tree(), {.checkBoxes = true, .hotTracking = true}); }

// Collects one state per item, in item order, for a single SetTreeChecks call. Items without a
// tick box add their 2 as well, so that later states stay on their own items: 1, 0, 2 inverts to
// 0, 1, 2.
void SetAllCategoryChecks(CategoryCheckMode mode) {
  const std::vector<ui::TreeItem> items = ui::Ui().TreeItems(Main(), Tree());
  std::vector<int> checks;
  checks.reserve(items.size());
  for (const ui::TreeItem& item : items) {
    if (item.image == kNoTickImage) {
      checks.push_back(2);
      continue;
    }
    switch (mode) {
      case CategoryCheckMode::All: checks.push_back(1); break;
      case CategoryCheckMode::None: checks.push_back(0); break;
      case CategoryCheckMode::Invert: checks.push_back(item.check == 1 ? 0 : 1); break;
    }
  }
  ui::Ui().SetTreeChecks(Main(), Tree(), checks);
}

void OnCategorySelected() {
  auto& ui = ui::Ui();
  const int selected = ui.TreeSelectedItem(Main(), Tree());
  if (selected < 0) return;
  const std::vector<ui::TreeItem> items = ui.TreeItems(Main(), Tree());
  if (static_cast<std::size_t>(selected) >= items.size() ||
      items[static_cast<std::size_t>(selected)].image == kNoTickImage)
    return;
  int ticked = -1, count = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].check == 1) {
      ticked = static_cast<int>(i);
      ++count;
    }
  }
  // With two or more ticks the choice stays untouched. With only item 3 ticked, choosing item 5
  // unticks 3 and ticks 5; with none ticked, 5 is just ticked.
  if (count >= 2) return;
  if (ticked >= 0 && ticked != selected) ui.SetTreeItemCheck(Main(), Tree(), ticked, 0);
  if (ticked != selected) ui.SetTreeItemCheck(Main(), Tree(), selected, 1);
}

void OnCategoryCheckChanged(int index) {
  auto& ui = ui::Ui();
  const ui::TreeItem item = ui.GetTreeItem(Main(), Tree(), index);
  // Writes only when the state is not yet 2, because the write is itself a check change.
  if (item.image == kNoTickImage && item.check != 2) ui.SetTreeItemCheck(Main(), Tree(), index, 2);
}

void OpenCategoryPage() {
  auto& ui = ui::Ui();
  const int selected = ui.TreeSelectedItem(Main(), Tree());
  if (selected < 0) return;
  const ui::TreeItem item = ui.GetTreeItem(Main(), Tree(), selected);
  const Text entry = gui::GetText(gui::main::kDomain);
  // The protocol found in the domain field wins; the HTTPS box counts only when HttpsTypedIn gives
  // no value.
  const bool https = HttpsTypedIn(entry).value_or(gui::GetChecked(gui::main::kHttps));
  ui.Ask().OpenUrl((https ? "https://" : "http://") + NormaliseUrlPart(entry) + "/index.php?cate--cid-" +
                   std::to_string(item.value) + ".html");
}

void StoreCategoryTreeInto(SiteConfig& site) {
  const std::vector<ui::TreeItem> items = ui::Ui().TreeItems(Main(), Tree());
  site.categoryTreeData = items.empty() ? std::string() : SerialiseTreeItems(items);
  site.chosenCategoryIds = ChosenCategoryIds(items);
  site.categorySelection = ui::Ui().TreeSelectedItem(Main(), Tree());
}

void ShowCategoryTreeOf(const SiteConfig& site) {
  ui::Ui().SetTreeItems(Main(), Tree(), ParseTreeItems(site.categoryTreeData));
  ApplyTreeStyles();
  // The selection comes last, since its index refers to the items just set.
  ui::Ui().SetTreeSelectedItem(Main(), Tree(), site.categorySelection);
}

}  // namespace pm
