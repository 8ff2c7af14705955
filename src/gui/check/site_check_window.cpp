/*
 * Runs a site check on a worker thread and shows its results in a sortable table. Start launches
 * CheckSites, whose callback queues every result to the window's thread, where Add appends a row;
 * a last queued call runs Finished. The two threads share only the atomic stop_ as a changing
 * flag, while the table, results_ and generation_ are touched on the window's thread alone.
 * Starting again or destroying the window first sets stop_ and joins the worker. A row finds its
 * result through an index kept in its position cell, because sorting moves rows but not results_.
 */
#include "gui/check/site_check_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <limits>

#include "gui/window_placement.h"
#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_log.h"
#include "text/csv.h"
#include "ui_site_check_window.h"

namespace pm {
namespace {

// The order is shared by kHeaders and the width list, which are indexed by these values; kColumns
// must stay last, as it is the count.
enum Column { kPosition, kState, kSite, kReasons, kFirstByte, kCertificate, kLogin, kFiles, kTime, kCheckedAt, kColumns };

const char* const kHeaders[kColumns] = {"序号", "状态", "站点", "原因", "首字节(毫秒)", "证书剩余(天)", "登录", "文章数",
                                        "用时(毫秒)", "检测时间"};

constexpr int kSortKey = Qt::UserRole;
// Set only on the item in the kPosition column; the double-click handler reads it there.
constexpr int kResultIndex = Qt::UserRole + 1;

// An item that sorts by its key (numbers as numbers, states by severity).
class Item final : public QTableWidgetItem {
 public:
  Item(const QString& text, QVariant key) : QTableWidgetItem(text) { setData(kSortKey, std::move(key)); }
  // Two integer keys compare as numbers, so 9 comes before 10, which text order would reverse.
  // Columns without a key hold an invalid QVariant and fall through to locale-aware text order.
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant a = data(kSortKey), b = other.data(kSortKey);
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) return a.toLongLong() < b.toLongLong();
    return QString::localeAwareCompare(text(), other.text()) < 0;
  }
};

QString Q(const Text& gb) { return ui::ToQString(gb); }

QString Measured(std::int64_t value, bool known) { return known ? QString::number(value) : QStringLiteral("-"); }

struct Cells {
  QString text[kColumns];
  qint64 key[kColumns];
};

// Builds the display text and sort key of each column. Keys left unset stay 0 through the value
// initialisation and are not used, since Add stores keys for numeric columns only.
Cells CellsOf(const SiteCheckResult& r) {
  Cells c{};
  const bool certificate = r.certificateDaysLeft != ProbeResult::kNoCertificate;
  c.text[kPosition] = QString::number(r.position);
  c.key[kPosition] = r.position;
  c.text[kState] = Q(VerdictText(r.verdict));
  // The descending sort in Finished rests on the numeric order of the CheckVerdict values.
  c.key[kState] = static_cast<qint64>(r.verdict);
  c.text[kSite] = Q(r.label);
  c.text[kReasons] = Q(ReasonsText(r));
  c.text[kFirstByte] = Measured(r.firstByteMs, r.firstByteMs >= 0);
  c.key[kFirstByte] = r.firstByteMs;
  c.text[kCertificate] = Measured(r.certificateDaysLeft, certificate);
  // A site without a certificate shows "-" but sorts as the largest int, so in ascending order one
  // with 12 days left comes before it. An unmeasured first byte or file count keeps its negative
  // key and sorts ahead of real values.
  c.key[kCertificate] = certificate ? r.certificateDaysLeft : std::numeric_limits<int>::max();
  c.text[kLogin] = Q(LoginStateText(r.login));
  c.text[kFiles] = Measured(r.fileCount, r.fileCount >= 0);
  c.key[kFiles] = r.fileCount;
  c.text[kTime] = QString::number(r.totalMs);
  c.key[kTime] = r.totalMs;
  c.text[kCheckedAt] = Q(FormatTimestamp(0, {}, r.checkedAt));
  return c;
}

QIcon StateIcon(const QWidget& widget, CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::Ok: return widget.style()->standardIcon(QStyle::SP_DialogApplyButton);
    case CheckVerdict::Attention: return widget.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case CheckVerdict::Failed: return widget.style()->standardIcon(QStyle::SP_MessageBoxCritical);
  }
  return {};
}

}  // namespace

SiteCheckWindow::SiteCheckWindow(QWidget* owner, BatchSiteHost& sites)
    : QWidget(owner, Qt::Window), form_(std::make_unique<Ui::SiteCheckForm>()), sites_(sites) {
  form_->setupUi(this);
  // Closing must only hide the window: it is reused for the next check, and queued results may
  // still arrive.
  setAttribute(Qt::WA_DeleteOnClose, false);
  PlaceOverMiddleOf(*this, owner);
  ui::Ui().RegisterWindow(this);
  QTableWidget* table = form_->列表框检测结果;
  table->setColumnCount(kColumns);
  QStringList headers;
  for (const char* h : kHeaders) headers << QString::fromUtf8(h);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(false);
  const int widths[kColumns] = {48, 80, 200, 330, 90, 90, 80, 60, 80, 140};
  for (int c = 0; c < kColumns; ++c) table->setColumnWidth(c, widths[c]);
  table->setSortingEnabled(true);
  // Emitted for clicks on a header, not for the sortByColumn call in Finished, so it records the
  // operator's choice alone.
  connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { userSorted_ = true; });
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // The clicked row is a place in the sorted table, so the index stored in the row leads to the
    // result, not the row number.
    QTableWidgetItem* item = form_->列表框检测结果->item(row, kPosition);
    if (item == nullptr) return;
    const SiteCheckResult& r = results_[static_cast<std::size_t>(item->data(kResultIndex).toInt())];
    // The list may have changed since the check: the site is found by its label then.
    int position = r.position;
    // The recorded position counts only while the site there still has the same label. Otherwise
    // the first site with that label is taken, and if there is none the double-click does nothing.
    if (position < 1 || position > sites_.SiteCount() || SiteLabel(sites_.Site(position)) != r.label) {
      position = 0;
      for (int p = 1; p <= sites_.SiteCount() && position == 0; ++p)
        if (SiteLabel(sites_.Site(p)) == r.label) position = p;
    }
    if (position == 0) return;
    // ShowSite takes a row counted from 0, so position 5 becomes row 4.
    sites_.ShowSite(position - 1);
    ui::Ui().BringToFront(Gb(ui::names::kMainWindow));
  });
  connect(form_->按钮导出, &QPushButton::clicked, this, [this] { Export(); });
  connect(form_->按钮停止检测, &QPushButton::clicked, this, [this] { Stop(); });
}

// Waits for the worker, which uses `this` and stop_; destroying a std::thread that is still
// joinable would also terminate the program.
SiteCheckWindow::~SiteCheckWindow() {
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
}

// Must run on the window's thread, which it blocks until an earlier worker has ended. That worker
// cannot deadlock with it, because its calls are queued and do not wait for the window.
void SiteCheckWindow::Start(std::vector<SiteCheckJob> jobs, int atOnce, const SiteCheckLimits& limits,
                            const Text& programDir) {
  stop_.store(true);
  if (worker_.joinable()) worker_.join();
  // Cleared only after the join; any earlier, the old worker could miss the request to stop.
  stop_.store(false);
  // Marks queued calls with their check: a result sent by check 3 but delivered once generation_
  // is 4 is ignored.
  const unsigned generation = ++generation_;
  QTableWidget* table = form_->列表框检测结果;
  table->setSortingEnabled(false);
  table->setRowCount(0);
  results_.clear();
  userSorted_ = false;
  expected_ = jobs.size();
  running_ = true;
  form_->按钮停止检测->setEnabled(true);
  ShowProgress();
  // Results travel to the window's thread; the window outlives the thread
  // (its destructor joins it), so `this` stays valid for every queued call.
  // A result of an earlier check that is still on its way is dropped.
  worker_ = std::thread([this, jobs = std::move(jobs), atOnce, limits, programDir, generation] {
    CheckSites(jobs, atOnce, limits, programDir, &stop_, [this, generation](SiteCheckResult result) {
      QMetaObject::invokeMethod(
          this,
          [this, generation, result = std::move(result)]() mutable {
            // Compared on the window's thread at delivery, not when sent, so generation_ needs no
            // lock.
            if (generation == generation_) Add(std::move(result));
          },
          Qt::QueuedConnection);
    });
    // Read as soon as CheckSites returns, so a stop requested later does not mark this check as
    // stopped. Results queued before this point are delivered before Finished.
    const bool stopped = stop_.load();
    QMetaObject::invokeMethod(
        this, [this, generation, stopped] {
          if (generation == generation_) Finished(stopped);
        },
        Qt::QueuedConnection);
  });
}

void SiteCheckWindow::Add(SiteCheckResult result) {
  QTableWidget* table = form_->列表框检测结果;
  // With sorting on, setting a cell in the sorted column could move the row at once, and the
  // remaining cells would land in another site's row.
  const bool sorting = table->isSortingEnabled();
  table->setSortingEnabled(false);  // rows fill in place, then the order is kept
  const int row = table->rowCount();
  table->insertRow(row);
  const Cells cells = CellsOf(result);
  for (int c = 0; c < kColumns; ++c) {
    // Keys must be stored as qlonglong, the only type Item compares as a number. The state has a
    // key for sorting but shows text, so it is not right-aligned.
    const bool numeric = c == kPosition || c == kState || c == kFirstByte || c == kCertificate || c == kFiles || c == kTime;
    auto* item = new Item(cells.text[c], numeric ? QVariant(static_cast<qlonglong>(cells.key[c])) : QVariant());
    if (numeric && c != kState) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (c == kState) item->setIcon(StateIcon(*this, result.verdict));
    if (c == kReasons) item->setToolTip(cells.text[c]);
    // Taken before the push_back below, so it is the index this result is about to get: 0 for the
    // first.
    if (c == kPosition) item->setData(kResultIndex, static_cast<int>(results_.size()));
    table->setItem(row, c, item);
  }
  results_.push_back(std::move(result));
  table->setSortingEnabled(sorting);
  ShowProgress();
}

void SiteCheckWindow::Finished(bool stopped) {
  // Hardly waits, since queueing this call was the worker's last step.
  if (worker_.joinable()) worker_.join();
  running_ = false;
  form_->按钮停止检测->setEnabled(false);
  QTableWidget* table = form_->列表框检测结果;
  // Qt sorts at once by the header's current column here, which puts a column clicked during the
  // check into effect.
  table->setSortingEnabled(true);
  // The worst first, unless the operator chose an order meanwhile.
  if (!userSorted_) table->sortByColumn(kState, Qt::DescendingOrder);
  ShowProgress();
  // Added after ShowProgress, which rewrites the whole label and would wipe it out.
  if (stopped) form_->标签进度->setText(form_->标签进度->text() + QStringLiteral("（已停止）"));
}

// Only asks: running_ stays true and results keep coming until Finished arrives. A call with no
// check under way does no harm to the next one, as Start clears the flag.
void SiteCheckWindow::Stop() {
  stop_.store(true);
  form_->按钮停止检测->setEnabled(false);
}

// Recounts from results_ on each call, so no separate totals can drift. A check of 40 sites
// stopped after 7 reads 7 / 40 while running and a total of 7 once finished.
void SiteCheckWindow::ShowProgress() {
  int ok = 0, attention = 0, failed = 0;
  for (const SiteCheckResult& r : results_) {
    ok += r.verdict == CheckVerdict::Ok;
    attention += r.verdict == CheckVerdict::Attention;
    failed += r.verdict == CheckVerdict::Failed;
  }
  const QString counts = QStringLiteral("正常 %1，需注意 %2，失败 %3").arg(ok).arg(attention).arg(failed);
  form_->标签进度->setText(running_ ? QStringLiteral("正在检测 %1 / %2 个站点：").arg(results_.size()).arg(expected_) + counts
                                    : QStringLiteral("检测完成，共 %1 个站点：").arg(results_.size()) + counts);
}

// Reads the cells rather than results_, so the rows follow the current sort and unmeasured values
// are exported as "-". Headers and cells are both UTF-8, matching the mark at the start.
std::string SiteCheckWindow::TableCsv() const {
  const QTableWidget* table = form_->列表框检测结果;
  std::string csv(kUtf8Bom);
  std::vector<std::string> header;
  for (const char* h : kHeaders) header.emplace_back(h);
  csv += CsvRow(header);
  for (int row = 0; row < table->rowCount(); ++row) {
    std::vector<std::string> fields;
    for (int c = 0; c < kColumns; ++c) {
      const QTableWidgetItem* item = table->item(row, c);
      // An absent cell becomes an empty field, which keeps later values under their headers.
      fields.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    csv += CsvRow(fields);
  }
  return csv;
}

void SiteCheckWindow::Export() {
  static const Text kTitle = Gb("导出检测结果"), kFilter = Gb("CSV 文件|*.csv|全部文件|*.*");
  const Text name = Gb("站点检测 ") + FormatTimestamp(0, "-") + ".csv";
  const Text path = ui::Ui().Ask().SaveFile(kTitle, kFilter, "csv", name);
  // An empty path means no file was chosen, so nothing is written or reported.
  if (path.empty()) return;
  if (!fs::WriteFileAtomic(path, TableCsv())) ui::Ui().MessageBox(Gb("无法写入文件：") + path);
}

void SiteCheckWindow::closeEvent(QCloseEvent* event) {
  // Sites under way finish; no further one starts.
  Stop();
  event->accept();
}

// A reused window keeps its first owner and `sites`; only the jobs, limits and directory are new.
// Start comes before show, so rows of the previous check are gone when the window appears.
SiteCheckWindow* OpenSiteCheck(QWidget* owner, BatchSiteHost& sites, std::vector<SiteCheckJob> jobs, int atOnce,
                               const SiteCheckLimits& limits, const Text& programDir) {
  auto* window = qobject_cast<SiteCheckWindow*>(ui::Ui().FindWindow(Gb("检测站点窗口")));
  if (window == nullptr) window = new SiteCheckWindow(owner, sites);
  window->Start(std::move(jobs), atOnce, limits, programDir);
  window->show();
  ui::Ui().BringToFront(Gb("检测站点窗口"));
  return window;
}

}  // namespace pm
