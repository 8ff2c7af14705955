/*
 * Lets the batch tools drive the main window by forwarding each call to the toolkit facade or to
 * the site-list and form operations. Rows count from 0, as in the list box, and positions from 1,
 * as in SiteList, so the methods convert between them. Storing runs quietly and reading categories
 * silently, because a batch has nobody to answer a message box.
 */
#include "gui/main_window/main_window_sites.h"

#include "gui/main_window/category_reader.h"
#include "gui/main_window/category_tree.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/site_form.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"

namespace pm {

namespace {

const Text& W() { return MainWindowName(); }
const Text& L() { return SiteListBoxName(); }

}  // namespace

int MainWindowSites::SiteCount() { return ui::Ui().RowCount(W(), L()); }
bool MainWindowSites::SiteTicked(int row) { return ui::Ui().RowChecked(W(), L(), row); }
int MainWindowSites::SelectedRow() { return ui::Ui().SelectedRow(W(), L()); }

// Out-of-range rows, including -1 for no selection, leave the form as it was. Row 4 shows the
// record at position 5.
void MainWindowSites::ShowSite(int row) {
  if (row < 0 || row >= SiteList::Main().Count()) return;
  SelectSiteRow(row);
  ShowSiteInForm(SiteList::Main().Config(row + 1));
}

void MainWindowSites::SetSiteGroupEnabled(bool enabled) { gui::SetEnabled(gui::main::kSiteGroup, enabled); }

// The pm:: is needed: unqualified, the name would find this member and call itself without end.
void MainWindowSites::UpdateSiteListCaption() { pm::UpdateSiteListCaption(); }
AdminSession MainWindowSites::SessionFromSiteForm() { return pm::SessionFromSiteForm(); }
void MainWindowSites::SetFormDomain(const Text& domain) { gui::SetText(gui::main::kDomain, domain); }
void MainWindowSites::SetFormUser(const Text& user) { gui::SetText(gui::main::kUser, user); }
void MainWindowSites::SetFormPassword(const Text& password) { gui::SetText(gui::main::kPassword, password); }
void MainWindowSites::SetFormAdminDir(const Text& adminDir) { gui::SetText(gui::main::kAdminDir, adminDir); }
void MainWindowSites::SetFormEncoding(int index) { gui::SetCurrentIndex(gui::main::kEncoding, index); }

// Returns the new site's position, or 0 when the form was refused: row 0 gives 1, a negative row
// gives 0.
int MainWindowSites::AddSiteFromForm() {
  const int row = pm::StoreFormIntoSite(/*modify=*/false, -1, false, /*quiet=*/true);
  return row < 0 ? 0 : row + 1;
}

void MainWindowSites::StoreFormIntoSite(int position) {
  pm::StoreFormIntoSite(/*modify=*/true, position - 1, /*rowGiven=*/true, /*quiet=*/true);
}

// A reference into the main list, so the caller's changes reach the stored record directly.
SiteConfig& MainWindowSites::Site(int position) { return SiteList::Main().Config(position); }

bool MainWindowSites::ReadCategoryList() {
  return ReadCategoryListUsing(/*silent=*/true, programDir_, [] { return pm::SessionFromSiteForm(); });
}

void MainWindowSites::SetAllCategoryChecks() { pm::SetAllCategoryChecks(CategoryCheckMode::All); }

int MainWindowSites::CategoryTreeItemCount() {
  static const Text tree = gui::main::kCategoryTree.Gb();
  return ui::Ui().TreeItemCount(W(), tree);
}

}  // namespace pm
