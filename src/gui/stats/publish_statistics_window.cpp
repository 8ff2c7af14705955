/*
 * Reads the publish records on a worker thread and shows the posts per day as a summary line, a
 * chart, a table and a CSV export. Read() ends a running worker and starts a new one; the worker
 * posts its result back to the window's thread, where Show() stores it in stats_ and Render()
 * draws from it. The records are read for 90 days, and a shorter range is cut from their end, so
 * changing the range needs no new reading. While reading_ is set, drawing and exporting return at
 * once. Apart from stop_, the worker leaves the window's members alone.
 */
#include "gui/stats/publish_statistics_window.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLineSeries>
#include <QMetaObject>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "gui/window_placement.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/qt/toolkit.h"
#include "run/run_log.h"
#include "ui_publish_statistics_window.h"

namespace pm {
namespace {

// A count axis from 0 with whole-number ticks, at most six of them (a peak of
// 1 shows 0 and 1, not 0, 0.2 .. 1 printed as 0, 0, 0, 0, 1).
void CountAxis(QValueAxis& axis, int peak) {
  // A peak of 0 counts as 1, so the axis keeps a non-empty range.
  const int wanted = std::max(1, peak);
  long long step = 1;  // 1, 2, 5, 10, 20, 50, ...
  // Raises the step until five intervals cover the peak. For 23: step 1 needs 23 intervals, 2
  // needs 12, 5 needs 5, so the axis runs 0 to 25 with six ticks.
  for (long long magnitude = 1; (wanted + step - 1) / step > 5; magnitude *= 10) {
    for (const int mantissa : {1, 2, 5}) {
      step = mantissa * magnitude;
      if ((wanted + step - 1) / step <= 5) break;
    }
  }
  const long long steps = (wanted + step - 1) / step;
  axis.setRange(0, static_cast<qreal>(steps * step));
  axis.setTickCount(static_cast<int>(steps) + 1);
  axis.setLabelFormat(QStringLiteral("%d"));
}

constexpr int kSortKey = Qt::UserRole;
// In the order of the range combo box. LastDays() clamps the index to 0..2, so a fourth range
// needs a change there too.
constexpr int kDaysOf[] = {7, 30, 90};

// Sorts by number where the column holds numbers.
class Item final : public QTableWidgetItem {
 public:
  explicit Item(const QString& text) : QTableWidgetItem(text) {}
  // Keeps the number beside its text, so that 9 sorts before 10; as text "10" would come first.
  Item(int value) : QTableWidgetItem(QString::number(value)) {
    setData(kSortKey, value);
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant a = data(kSortKey), b = other.data(kSortKey);
    // Numbers are compared only when both cells hold a key; otherwise both are compared as text.
    if (a.isValid() && b.isValid()) return a.toInt() < b.toInt();
    return QString::localeAwareCompare(text(), other.text()) < 0;
  }
};

QString Q(const Text& gb) { return ui::ToQString(gb); }

}  // namespace

PublishStatisticsWindow::PublishStatisticsWindow(QWidget* owner, Text programDir)
    : QWidget(owner, Qt::Window), form_(std::make_unique<Ui::PublishStatisticsForm>()), programDir_(std::move(programDir)) {
  form_->setupUi(this);
  PlaceOverMiddleOf(*this, owner);
  ui::Ui().RegisterWindow(this);
  chartView_ = new QChartView(form_->图表区);
  chartView_->setObjectName(QStringLiteral("图表"));
  chartView_->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(form_->图表区);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chartView_);
  form_->图表区->setMinimumHeight(300);
  form_->分隔条->setStretchFactor(0, 3);
  form_->分隔条->setStretchFactor(1, 2);
  form_->列表框统计->verticalHeader()->hide();
  form_->列表框统计->setSortingEnabled(true);
  // A new range changes everything shown, a new chart type only the chart.
  connect(form_->组合框天数, &QComboBox::currentIndexChanged, this, [this] { Render(); });
  connect(form_->组合框图表, &QComboBox::currentIndexChanged, this, [this] { FillChart(); });
  // Read() takes its list by value, so passing sites_ copies it before the member is assigned.
  connect(form_->按钮刷新, &QPushButton::clicked, this, [this] { Read(sites_); });
  connect(form_->按钮导出, &QPushButton::clicked, this, [this] { Export(); });
}

PublishStatisticsWindow::~PublishStatisticsWindow() {
  // The worker uses stop_ and `this`, so it must end before the members go; destroying a joinable
  // std::thread would also terminate the program. A result still queued is dropped by Qt together
  // with its receiver.
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
}

int PublishStatisticsWindow::LastDays() const {
  // With nothing selected the index is -1, which clamps to 0 and gives 7 days.
  return kDaysOf[std::clamp(form_->组合框天数->currentIndex(), 0, 2)];
}

void PublishStatisticsWindow::Read(std::vector<StatisticsSite> sites) {
  // The order matters: stop_ may be cleared only after the join, or the old worker could miss the
  // request and read on to its end.
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
  stop_.store(false);
  sites_ = std::move(sites);
  reading_ = true;
  // The joined worker may already have posted its result. That queued call carries the older
  // number and is dropped, so it can neither show old data nor make Show() wait for the new
  // worker.
  const unsigned generation = ++generation_;
  form_->按钮刷新->setEnabled(false);
  form_->按钮导出->setEnabled(false);
  form_->标签统计->setText(QStringLiteral("正在读取发布记录..."));
  // Read once for the longest range; the shorter ones are its end.
  worker_ = std::thread([this, generation, sites = sites_, dir = programDir_, today = LocalNow()] {
    // Directory, sites and date are the thread's own copies, so the window may change its members
    // during the reading.
    PublishStatistics stats = ReadPublishStatistics(dir, sites, today, 90, 0, &stop_);
    QMetaObject::invokeMethod(
        this,
        [this, generation, stats = std::move(stats)]() mutable {
          if (generation == generation_) Show(std::move(stats));
        },
        Qt::QueuedConnection);
  });
}

void PublishStatisticsWindow::Show(PublishStatistics stats) {
  // Posting the result was the worker's last step, so this wait is short.
  if (worker_.joinable()) worker_.join();
  stats_ = std::move(stats);
  // Must be cleared before Render(), which does nothing while a reading runs.
  reading_ = false;
  form_->按钮刷新->setEnabled(true);
  form_->按钮导出->setEnabled(true);
  Render();
}

void PublishStatisticsWindow::Render() {
  // A range chosen during a reading is not lost: Show() renders with whatever the combo box says
  // then.
  if (reading_) return;
  const int days = LastDays();
  int total = 0, active = 0;
  for (const SitePostsPerDay& site : stats_.sites) {
    const int n = site.Total(days);
    total += n;
    active += n > 0;
  }
  // The average counts days without posts too: 21 posts in 7 days give 3.0, even if all came on
  // one day.
  form_->标签统计->setText(QStringLiteral("%1 个站点有发布，合计 %2 篇，日均 %3 篇")
                               .arg(active)
                               .arg(total)
                               .arg(static_cast<double>(total) / days, 0, 'f', 1));
  FillChart();
  FillTable();
}

void PublishStatisticsWindow::FillChart() {
  if (reading_) return;
  const int days = LastDays();
  const std::vector<PostsSeries> series = BusiestSites(stats_, days, 10);
  // Index of the first day shown: with 90 days read and 30 wanted it is 60. The subtraction is
  // unsigned, so stats_.days must hold at least `days` entries.
  const std::size_t from = stats_.days.size() - static_cast<std::size_t>(days);
  auto* chart = new QChart();
  chart->setTitle(QStringLiteral("每天发布的文章数（发布最多的 10 个站点与其它）"));
  chart->legend()->setAlignment(Qt::AlignRight);
  int peak = 0;
  // Stacked bars reach the sum of all sites on a day, so their axis follows the daily totals; the
  // line chart below uses the highest single series instead.
  for (std::size_t d = from; d < stats_.totalPerDay.size(); ++d) peak = std::max(peak, stats_.totalPerDay[d]);
  const bool lines = form_->组合框图表->currentIndex() == 1;
  if (!lines) {
    auto* bars = new QStackedBarSeries();
    for (const PostsSeries& s : series) {
      auto* set = new QBarSet(Q(s.label));
      for (int v : s.perDay) *set << v;
      bars->append(set);
    }
    chart->addSeries(bars);
    auto* axisX = new QBarCategoryAxis();
    QStringList categories;
    // Dropping the first five characters turns 2024-03-09 into 03-09.
    for (std::size_t d = from; d < stats_.days.size(); ++d) categories << Q(stats_.days[d]).mid(5);  // MM-DD
    axisX->append(categories);
    if (days > 30) axisX->setLabelsAngle(-90);
    // Series and axis must both belong to the chart before attachAxis() can join them; the chart
    // then owns them.
    chart->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisX);
    auto* axisY = new QValueAxis();
    CountAxis(*axisY, peak);
    chart->addAxis(axisY, Qt::AlignLeft);
    bars->attachAxis(axisY);
  } else {
    auto* axisX = new QDateTimeAxis();
    axisX->setFormat(QStringLiteral("MM-dd"));
    // 7 days get one tick each; 30 and 90 days get ten.
    axisX->setTickCount(std::min(days, 10));
    chart->addAxis(axisX, Qt::AlignBottom);
    auto* axisY = new QValueAxis();
    int seriesPeak = 0;
    // Dereferences the maximum, so each series needs at least one day.
    for (const PostsSeries& s : series) seriesPeak = std::max(seriesPeak, *std::max_element(s.perDay.begin(), s.perDay.end()));
    CountAxis(*axisY, seriesPeak);
    chart->addAxis(axisY, Qt::AlignLeft);
    for (const PostsSeries& s : series) {
      auto* line = new QLineSeries();
      line->setName(Q(s.label));
      for (std::size_t i = 0; i < s.perDay.size(); ++i) {
        // Local noon keeps a point inside its date; midnight can be missing on a day when the
        // clocks change.
        const QDateTime day(QDate::fromString(Q(stats_.days[from + i]), Qt::ISODate), QTime(12, 0));
        line->append(static_cast<qreal>(day.toMSecsSinceEpoch()), s.perDay[i]);
      }
      chart->addSeries(line);
      line->attachAxis(axisX);
      line->attachAxis(axisY);
    }
  }
  // setChart() hands the previous chart back to the caller, so it is deleted here, after the swap;
  // otherwise each redraw would leave one behind.
  QChart* old = chartView_->chart();
  chartView_->setChart(chart);
  delete old;
}

void PublishStatisticsWindow::FillTable() {
  const int days = LastDays();
  const std::size_t from = stats_.days.size() - static_cast<std::size_t>(days);
  QTableWidget* table = form_->列表框统计;
  // With sorting on, setItem() could move the row being filled, and its remaining cells would land
  // in another site's row.
  table->setSortingEnabled(false);
  table->clear();
  table->setColumnCount(3 + days);
  table->setRowCount(static_cast<int>(stats_.sites.size()));
  QStringList headers = {QStringLiteral("站点"), QStringLiteral("合计"), QStringLiteral("日均")};
  for (std::size_t d = from; d < stats_.days.size(); ++d) headers << Q(stats_.days[d]).mid(5);
  table->setHorizontalHeaderLabels(headers);
  for (int row = 0; row < static_cast<int>(stats_.sites.size()); ++row) {
    const SitePostsPerDay& site = stats_.sites[static_cast<std::size_t>(row)];
    auto* name = new Item(Q(site.label));
    if (!site.listed) name->setToolTip(QStringLiteral("不在站点列表中的发布记录"));
    table->setItem(row, 0, name);
    const int total = site.Total(days);
    table->setItem(row, 1, new Item(total));
    auto* average = new Item(QString::number(static_cast<double>(total) / days, 'f', 1));
    // Sorted by the total, since the divisor is the same in every row: over 90 days, 10 and 11
    // posts both read 0.1 but still sort apart.
    average->setData(kSortKey, total);
    average->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, 2, average);
    for (int d = 0; d < days; ++d)
      table->setItem(row, 3 + d, new Item(site.perDay[from + static_cast<std::size_t>(d)]));
  }
  table->setColumnWidth(0, 220);
  for (int c = 1; c < table->columnCount(); ++c) table->setColumnWidth(c, c < 3 ? 60 : 48);
  table->setSortingEnabled(true);
  // Every refill goes back to the busiest site first; an order the user clicked is not kept.
  table->sortByColumn(1, Qt::DescendingOrder);
}

void PublishStatisticsWindow::Export() {
  static const Text kTitle = Gb("导出发布统计"), kFilter = Gb("CSV 文件|*.csv|全部文件|*.*");
  if (reading_) return;
  const Text name = Gb("发布统计 ") + FormatTimestamp(1) + ".csv";
  const Text path = ui::Ui().Ask().SaveFile(kTitle, kFilter, "csv", name);
  if (path.empty()) return;
  // Written from stats_ for the chosen range, so the table's sort order has no effect on the file.
  if (!fs::WriteFileAtomic(path, StatisticsCsv(stats_, LastDays()))) ui::Ui().MessageBox(Gb("无法写入文件：") + path);
}

std::vector<StatisticsSite> StatisticsSitesOf(const SiteList& sites) {
  std::vector<StatisticsSite> out;
  for (const SiteRecord& record : sites) out.push_back({SiteLabel(record.config), RecordFileNamesOf(record.config)});
  return out;
}

PublishStatisticsWindow* OpenPublishStatistics(QWidget* owner, const Text& programDir, const SiteList& sites) {
  // The cast gives null when no such window exists, and then one is made. A window found keeps the
  // owner and directory it was created with, but its records are read anew.
  auto* window = qobject_cast<PublishStatisticsWindow*>(ui::Ui().FindWindow(Gb("发布统计窗口")));
  if (window == nullptr) window = new PublishStatisticsWindow(owner, programDir);
  window->Read(StatisticsSitesOf(sites));
  window->show();
  ui::Ui().BringToFront(Gb("发布统计窗口"));
  return window;
}

}  // namespace pm
