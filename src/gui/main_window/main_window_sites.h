#pragma once
// The batch tools' view of the program's main window: the site list box
// `列表框` with the main SiteList, the site form, its category tree and the
// site group `分组框3`, all through the toolkit facade and the site-list
// operations. Window's thread only.
#include "batch/batch_site_host.h"

namespace pm {

class MainWindowSites final : public BatchSiteHost {
 public:
  explicit MainWindowSites(Text programDirectory) : programDir_(std::move(programDirectory)) {}

  int SiteCount() override;
  bool SiteTicked(int row) override;
  int SelectedRow() override;
  // Selects the row and shows its record in the form and the tree. The
  // ticking rules of an operator's Shift or Ctrl click are not applied: a key
  // held during a batch must not change which sites are ticked.
  void ShowSite(int row) override;
  void SetSiteGroupEnabled(bool enabled) override;
  void UpdateSiteListCaption() override;
  AdminSession SessionFromSiteForm() override;
  void SetFormDomain(const Text& domain) override;
  void SetFormUser(const Text& user) override;
  void SetFormPassword(const Text& password) override;
  void SetFormEncoding(int index) override;
  void SetFormAdminDir(const Text& adminDir) override;
  int AddSiteFromForm() override;
  void StoreFormIntoSite(int position) override;
  SiteConfig& Site(int position) override;
  bool ReadCategoryList() override;
  void SetAllCategoryChecks() override;
  int CategoryTreeItemCount() override;

 private:
  Text programDir_;
};

}  // namespace pm
