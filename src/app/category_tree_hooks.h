#pragma once
// Connects the category tree `树型框` and its buttons in a window (the main
// window) to the category tree's behaviour: the three tick buttons, the
// reading button, the current-item and check-state rules, and the category
// page on a double click or a right-button press. Draws the tree's two
// pictures.
#include <functional>

#include "platform/text.h"
#include "twcms/admin_session.h"

class QWidget;

namespace pm {

struct CategoryTreeHooks {
  std::function<Text()> programDir;                // where the login failure page goes
  std::function<AdminSession()> sessionFromForm;  // the site form's session
};

void ConnectCategoryTree(QWidget* window, CategoryTreeHooks hooks);

}  // namespace pm
