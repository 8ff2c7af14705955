#pragma once
// The site check's table (form in site_check_window.ui): one row per site
// with its state icon, the state, the reasons and the times, sortable by any
// column; a double-click selects the site in the main window, "导出" writes
// the table as CSV. The check itself runs on a thread of its own and hands
// each result to the window's thread as it is ready, so the window stays
// responsive; closing the window stops starting further sites.
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "batch/batch_site_host.h"
#include "check/site_check.h"
#include "platform/text.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class SiteCheckForm;
}
QT_END_NAMESPACE

namespace pm {

class SiteCheckWindow final : public QWidget {
  Q_OBJECT

 public:
  SiteCheckWindow(QWidget* owner, BatchSiteHost& sites);
  ~SiteCheckWindow() override;

  // Checks `jobs` (up to `atOnce` at a time) and shows them; a check under
  // way is stopped first.
  void Start(std::vector<SiteCheckJob> jobs, int atOnce, const SiteCheckLimits& limits, const Text& programDir);
  bool Running() const { return running_; }
  // The results shown, in the table's current order.
  const std::vector<SiteCheckResult>& Results() const { return results_; }
  // The table as CSV (UTF-8 with BOM), rows in the table's order.
  std::string TableCsv() const;
  void Export();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Add(SiteCheckResult result);
  void Finished(bool stopped);
  void Stop();
  void ShowProgress();

  std::unique_ptr<Ui::SiteCheckForm> form_;
  BatchSiteHost& sites_;
  std::vector<SiteCheckResult> results_;  // in arrival order; the row's item keeps its index
  std::size_t expected_ = 0;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  bool userSorted_ = false;  // a column header was clicked during this check
  unsigned generation_ = 0;  // of the check under way (window's thread)
  std::thread worker_;
};

// Opens (or reuses) the window over `owner` and starts a check of `jobs`.
SiteCheckWindow* OpenSiteCheck(QWidget* owner, BatchSiteHost& sites, std::vector<SiteCheckJob> jobs, int atOnce,
                               const SiteCheckLimits& limits, const Text& programDir);

}  // namespace pm
