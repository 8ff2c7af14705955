#pragma once
// One item of a tree with tick boxes (the category tree), as the tree
// operations read and write it: items in tree order (parents before their
// children, as shown).
#include "platform/text.h"

namespace pm::ui {

struct TreeItem {
  Text caption;
  int value = 0;  // the item value
  int image = 0;  // the picture, and the picture when selected (see the tree operations)
  int check = 0;  // 0 not ticked, 1 ticked, 2 no tick box
  int level = 0;  // 0 top level; an item hangs under the nearest earlier item one level up
  bool operator==(const TreeItem&) const = default;
};

}  // namespace pm::ui
