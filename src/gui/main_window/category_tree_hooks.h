#pragma once
// Connects the category tree `树型框` and its buttons in a window (the main
// window, registered with the toolkit under its name) to the category tree's
// behaviour: the three tick buttons, the reading button, the current-item and
// check-state rules, and the category page on a double click or a
// right-button press. Draws the tree's two pictures, switches its styles on
// and makes it the site form's keeper of the category fields (until the tree
// is destroyed).
#include <functional>

#include "platform/text.h"
#include "twcms/admin_session.h"

class QWidget;

namespace pm {

struct CategoryTreeHooks {
  std::function<Text()> programDir;               // where the login failure page goes
  std::function<AdminSession()> sessionFromForm;  // empty: SessionFromSiteForm
};

void ConnectCategoryTree(QWidget* window, CategoryTreeHooks hooks);

}  // namespace pm
