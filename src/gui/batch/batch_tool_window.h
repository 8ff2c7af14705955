#pragma once
// The batch tool window "批处理工具" (form in batch_tool_window.ui, the
// operations in batch/batch_tools.h): not modal, owned by the main window.
// Opening restores the states of all its controls from the section
// "批处理工具"; closing stores them there and hides the window, which stays
// alive, so an operation still running when it is closed goes on to its end.
#include <QWidget>
#include <memory>
#include <vector>

#include "batch/batch_site_host.h"
#include "batch/batch_tools.h"
#include "check/site_check.h"
#include "config/config_store.h"
#include "platform/text.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class BatchToolForm;
}
QT_END_NAMESPACE

namespace pm {

class BatchToolWindow final : public QWidget, private BatchToolView {
  Q_OBJECT

 public:
  BatchToolWindow(QWidget* owner, BatchSiteHost& sites, const Text& programDirectory, ConfigStore& store);
  // The same with sites the window keeps for its life.
  BatchToolWindow(QWidget* owner, std::unique_ptr<BatchSiteHost> sites, const Text& programDirectory,
                  ConfigStore& store);
  ~BatchToolWindow() override;

  BatchTools& Tools() { return tools_; }
  // Restores the control states and applies the category-mode rule.
  void RestoreStates();
  // The button "检测站点": the sites of the scope, their saved settings, as
  // many at once as "同时站点数" says, shown in the site check window.
  void CheckSitesInScope();
  std::vector<SiteCheckJob> CheckJobsInScope();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // What the operations read and show.
  BatchOptions Options() override;
  void ShowCaption(BatchButton button, const Text& caption) override;
  void SetScopeEnabled(bool enabled) override;
  void SetCategoryCountEnabled(bool enabled) override;
  Text CategoryListText() override;
  void SetCategoryListText(const Text& text) override;
  Text SiteListText() override;
  void SetSiteListText(const Text& text) override;

  std::unique_ptr<Ui::BatchToolForm> form_;
  ConfigStore& store_;
  std::unique_ptr<BatchSiteHost> ownedSites_;
  BatchSiteHost& sites_;
  Text programDir_;
  BatchTools tools_;
};

// The configuration section of the window's control states.
Text BatchToolSection();

// Opens the window for `owner` (creating it on first use, restoring its states
// each time) and brings it to the front.
BatchToolWindow* OpenBatchTools(QWidget* owner, BatchSiteHost& sites, const Text& programDirectory,
                                ConfigStore& store = ConfigStore::Main());
// The same on the program's main window, its site list and the main store.
BatchToolWindow* OpenMainBatchTools(QWidget* mainWindow, const Text& programDirectory);

}  // namespace pm
