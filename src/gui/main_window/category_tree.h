#pragma once
// The category tree `树型框` of the main window: the categories of the site
// shown in the site form, ticked where the site publishes. Reached through
// the toolkit facade only; window's thread only.
//
// Items: caption name + "[" + id + "]", item value = id, image 0 for a
// category that takes articles and 1 for one that does not (a channel), check
// state 0 or 1, and always 2 (no tick box) for image 1.
#include <set>
#include <string>
#include <vector>

#include "config/site_config.h"
#include "platform/qt/toolkit.h"
#include "twcms/category_list.h"

namespace pm {

// Switches on the tree's tick boxes and hot tracking.
void ApplyTreeStyles();

enum class CategoryCheckMode { All, None, Invert };  // the buttons "+", "-", "+ -"
// Ticks, unticks or inverts every item that takes articles; image-1 items
// keep state 2.
void SetAllCategoryChecks(CategoryCheckMode mode);

// The operator made another item current: while at most one item is ticked,
// the tick moves to the new current item (unless it is an image-1 item).
void OnCategorySelected();
// An item's check state changed: an image-1 item goes back to state 2.
void OnCategoryCheckChanged(int index);
// Opens the selected category's front-end page in the default browser:
// "http://" + the form's domain (cleaned) + "/index.php?cate--cid-<id>.html",
// whatever the site's protocol. Nothing without a selected item.
void OpenCategoryPage();

// The tree's part of storing the site form into a record: the tree data, the
// chosen ids and the selected index (-1 for none).
void StoreCategoryTreeInto(SiteConfig& site);
// The tree's part of showing a record in the form: its items from the tree
// data (an empty or unreadable block gives an empty tree), the styles, the
// selected index.
void ShowCategoryTreeOf(const SiteConfig& site);

}  // namespace pm
