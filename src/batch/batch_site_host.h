#pragma once
// What the batch tools use of the main window: its site list and its site
// form. The program's host works on the real window (app/); tests pass their
// own. Everything is called on the window's thread.
#include "config/site_config.h"
#include "platform/text.h"
#include "twcms/admin_session.h"

namespace pm {

class BatchSiteHost {
 public:
  virtual ~BatchSiteHost() = default;

  // --- The site list `列表框` (rows count from 0; row n-1 is site n).
  virtual int SiteCount() = 0;
  virtual bool SiteTicked(int row) = 0;
  virtual int SelectedRow() = 0;  // -1 when none
  // Makes `row` the list's current row and shows that site's saved
  // configuration in the site form and the category tree.
  virtual void ShowSite(int row) = 0;
  // The site list together with the site form (`分组框3`).
  virtual void SetSiteGroupEnabled(bool enabled) = 0;
  // Refreshes the caption of the site group after sites were added.
  virtual void UpdateSiteListCaption() = 0;

  // --- The site form.
  // A new session from the form's domain, user, password, encoding, admin
  // directory and HTTPS box, with an engine of its own.
  virtual AdminSession SessionFromSiteForm() = 0;
  // Writes the form's domain, user, password and admin boxes and selects
  // the item of its encoding list.
  virtual void SetFormDomain(const Text& domain) = 0;
  virtual void SetFormUser(const Text& user) = 0;
  virtual void SetFormPassword(const Text& password) = 0;
  virtual void SetFormEncoding(int index) = 0;
  virtual void SetFormAdminDir(const Text& adminDir) = 0;
  // Adds a site from the form without any message box; its position (from 1),
  // or 0 when the form is refused (empty domain, user or password, or the
  // list already shows the same domain and user).
  virtual int AddSiteFromForm() = 0;
  // Stores the form into the site at `position` (from 1), silently.
  virtual void StoreFormIntoSite(int position) = 0;
  // The record of the site at `position` (from 1).
  virtual SiteConfig& Site(int position) = 0;

  // --- The category tree of the site form.
  // Reads the shown site's category list into the tree, silently. True when
  // read; a failed login or page leaves the tree as it was and gives false.
  virtual bool ReadCategoryList() = 0;
  virtual void SetAllCategoryChecks() = 0;
  virtual int CategoryTreeItemCount() = 0;
};

}  // namespace pm
