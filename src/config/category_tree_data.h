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
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit.h"

namespace pm {

std::string SerialiseTreeItems(const std::vector<ui::TreeItem>& items);

// Empty for an empty, damaged or foreign block. Levels must start at 0 and
// grow by at most one from item to item; check states are 0, 1 or 2.
std::vector<ui::TreeItem> ParseTreeItems(std::string_view data);

}  // namespace pm
