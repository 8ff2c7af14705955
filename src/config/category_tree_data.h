#pragma once
// The stored form of a category tree (a site's "category tree data").
//
// Layout, little-endian:
//   "PMCT", version byte 1, item count (u32),
//   per item in tree order: level (u32), value (i32), image (u8), check (u8),
//     caption length (u32), caption bytes (GB18030),
//   CRC-32 of everything before it (u32).
// Only this program reads it back. A block that is damaged, cut short, of
// another version or no such block at all reads as an empty tree.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tree_item.h"
#include "twcms/category_list.h"

namespace pm {

// The tree image of a category that takes no articles (a channel): it has
// no tick box (check state 2).
inline constexpr int kNoTickImage = 1;

std::string SerialiseTreeItems(const std::vector<ui::TreeItem>& items);

// Empty for an empty, damaged or foreign block. Levels must start at 0 and
// grow by at most one from item to item; check states are 0, 1 or 2.
std::vector<ui::TreeItem> ParseTreeItems(std::string_view data);


// The tree items for categories read from a site, in tree order: ids in
// `ticked` start ticked, channels never.
std::vector<ui::TreeItem> CategoryTreeItems(const std::vector<CategoryEntry>& entries, const std::set<int>& ticked);

// The item values of the ticked items ("12,7"), in tree order.
Text ChosenCategoryIds(const std::vector<ui::TreeItem>& items);

}  // namespace pm
