#pragma once
// The window "发布统计" (form in publish_statistics_window.ui): posts per day
// over the last 7, 30 or 90 days from the publish records, as a chart of the
// ten busiest sites and "其它" (stacked bars or lines) and as a table with one
// row per site, sortable by any column, exported as CSV. The records are read
// on a thread of its own; the window keeps answering meanwhile.
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "config/site_config.h"
#include "platform/text.h"
#include "stats/publish_statistics.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class PublishStatisticsForm;
}
class QChartView;
QT_END_NAMESPACE

namespace pm {

class PublishStatisticsWindow final : public QWidget {
  Q_OBJECT

 public:
  PublishStatisticsWindow(QWidget* owner, Text programDir);
  ~PublishStatisticsWindow() override;

  // Reads the records of `sites` (and every other record file) anew.
  void Read(std::vector<StatisticsSite> sites);
  bool Reading() const { return reading_; }
  const PublishStatistics& Statistics() const { return stats_; }
  int LastDays() const;  // 7, 30 or 90, as the combo box says
  void Export();

 private:
  void Show(PublishStatistics stats);
  void Render();
  void FillChart();
  void FillTable();

  std::unique_ptr<Ui::PublishStatisticsForm> form_;
  Text programDir_;
  std::vector<StatisticsSite> sites_;
  PublishStatistics stats_;
  QChartView* chartView_ = nullptr;
  bool reading_ = false;
  unsigned generation_ = 0;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// The sites of the main list with the names their records may have.
std::vector<StatisticsSite> StatisticsSitesOf(const SiteList& sites);

// Opens (or brings back) the window over `owner` and reads the records.
PublishStatisticsWindow* OpenPublishStatistics(QWidget* owner, const Text& programDir, const SiteList& sites);

}  // namespace pm
