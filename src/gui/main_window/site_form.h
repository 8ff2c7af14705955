#pragma once
// The site form of the main window: turning it into a record (with the
// checks an operator's entry must pass), showing a record in it, and the
// temporary admin session made from it.
//
// Everything here reads and writes the form through the toolkit facade and
// runs on the window's thread.
#include <functional>
#include <optional>

#include "config/site_config.h"
#include "twcms/admin_session.h"

namespace pm {

struct SiteFormRequest {
  bool modify = false;  // checks that a row is selected; the duplicate check skips `row`
  int row = -1;         // the row being modified (the selected one)
  bool quiet = false;   // no message boxes
};

// The record the form describes, or nothing when a check fails (with its
// message unless quiet). Checks in order: a selected row when modifying, a
// domain after NormaliseUrlPart, a user name, a password (only the empty text
// fails), no other row with the same label. On a duplicate the operator may
// choose OK to select that row and show it (OnSiteSelected). `enabled` is
// left false: the caller sets it.
std::optional<SiteConfig> ReadSiteForm(const SiteFormRequest& request);

// Fills the form from `site`, control by control, then UpdateOptionEnabling.
void ShowSiteInForm(const SiteConfig& site);

// A new admin session from the form's connection fields, with a new engine
// (empty cookie jar). The batch tools and the category reader log in with it.
AdminSession SessionFromSiteForm();

// The category fields of the form. Until the category tree takes them over,
// the form keeps those of the last site shown, so storing the form keeps a
// site's categories. The tree installs its own pair.
struct CategoryFormHooks {
  std::function<void(const SiteConfig&)> show;  // tree data, selection -> tree
  std::function<void(SiteConfig&)> read;        // tree -> the three fields
};
// Returns the pair installed before.
CategoryFormHooks SetCategoryFormHooks(CategoryFormHooks hooks);

// Enables or disables the option controls that depend on the keyword and tag
// methods, the alias mode and the random attributes.
void UpdateOptionEnabling();
// `编辑框全局更新数量` is enabled exactly while `选择框全局更新数量` is checked.
void UpdateGlobalQuotaEnabling();

}  // namespace pm
