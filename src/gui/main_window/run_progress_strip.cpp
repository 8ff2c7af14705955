#include "gui/main_window/run_progress_strip.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/site_list_editing.h"
#include "platform/qt/toolkit_qstring.h"
#include "run/run_controller.h"

namespace pm {
namespace {

// Eight ticks in any second leave room for the refreshes of a stop and of
// the run's end: never more than ten repaints a second.
constexpr int kRefreshMs = 125;
constexpr int kBarSteps = 1000;
constexpr int kStripHeight = 24;
// On a marked row: its tooltip from before the run, and the state shown.
constexpr int kPlainToolTipRole = Qt::UserRole + 40;
constexpr int kShownStateRole = Qt::UserRole + 41;

QIcon StageIcon(SiteStage stage) {
  QColor fill;
  switch (stage) {
    case SiteStage::Out: return {};
    case SiteStage::Waiting: fill = QColor(210, 210, 210); break;
    case SiteStage::LoggingIn: fill = QColor(240, 180, 40); break;
    case SiteStage::Publishing: fill = QColor(40, 120, 230); break;
    case SiteStage::Finished: fill = QColor(40, 170, 70); break;
    case SiteStage::Stopped: fill = QColor(120, 120, 120); break;
    case SiteStage::Failed: fill = QColor(215, 40, 40); break;
  }
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fill.darker(150), 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  if (stage == SiteStage::Failed) {  // a cross, not the colour alone
    p.setPen(QPen(Qt::white, 1.8));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  } else if (stage == SiteStage::Finished) {
    p.setPen(QPen(Qt::white, 1.8));
    p.drawPolyline(QPolygonF({QPointF(5, 8.3), QPointF(7.2, 10.5), QPointF(11, 5.8)}));
  }
  return QIcon(pixmap);
}

const QIcon& IconFor(SiteStage stage) {
  static const QIcon icons[] = {StageIcon(SiteStage::Out),        StageIcon(SiteStage::Waiting),
                                StageIcon(SiteStage::LoggingIn),  StageIcon(SiteStage::Publishing),
                                StageIcon(SiteStage::Finished),   StageIcon(SiteStage::Stopped),
                                StageIcon(SiteStage::Failed)};
  return icons[static_cast<int>(stage)];
}

}  // namespace

RunProgressStrip::RunProgressStrip(QWidget& mainWindow, RunController& controller)
    : QWidget(&mainWindow), controller_(controller) {
  // Names without a stored control's prefix: the settings file keeps nothing of them.
  setObjectName(QStringLiteral("运行进度栏"));
  sites_ = gui::FindIn<QListWidget>(mainWindow, gui::main::kSiteList);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("运行进度"));
  bar_->setRange(0, kBarSteps);
  bar_->setFixedWidth(200);
  bar_->setAccessibleName(QStringLiteral("运行进度"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("运行状态"));
  status_->setAccessibleName(QStringLiteral("运行状态"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar_);
  layout->addWidget(status_, 1);
  // Its place is kept while it is hidden, so the window does not jump when
  // a run starts.
  QSizePolicy keep = sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  setSizePolicy(keep);
  setFixedHeight(kStripHeight);
  hide();
  if (auto* slot = mainWindow.findChild<QBoxLayout*>(QStringLiteral("运行进度栏位"))) slot->addWidget(this);

  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  if (sites_ != nullptr) {
    // States belong to the rows as the run had them: a changed list drops them.
    // The phase is the strip's own record of it: the controller may be gone
    // before the window (and its list) are taken apart.
    QAbstractItemModel* model = sites_->model();
    auto drop = [this] {
      if (!marking_ && phase_ == RunPhase::Idle) ClearRows();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, drop);
    connect(model, &QAbstractItemModel::rowsRemoved, this, drop);
    connect(model, &QAbstractItemModel::rowsMoved, this, drop);
    // A reset leaves no row to unmark, and it is also how the list empties
    // itself while it is taken apart: then nothing of it may be touched.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { shown_.clear(); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [drop](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
              if (roles.contains(Qt::DisplayRole)) drop();
            });
  }
}

void RunProgressStrip::OnPhase(RunPhase phase) {
  phase_ = phase;
  switch (phase) {
    case RunPhase::Running:
      // The controller has not set up the new run's sites yet: the first
      // refresh comes with the timer.
      ClearRows();
      bar_->setValue(0);
      status_->setText(QStringLiteral("正在准备…"));
      show();
      raise();
      timer_.start();
      break;
    case RunPhase::Stopping: Refresh(); break;
    case RunPhase::Completing:
      timer_.stop();
      Refresh();
      break;
    case RunPhase::Idle: break;
  }
}

void RunProgressStrip::Refresh() {
  const RunProgressSnapshot snapshot = controller_.Progress();
  const RunProgressTotals totals = TotalsOf(snapshot);
  bool changed = false;
  const int value = static_cast<int>(totals.fraction * kBarSteps);
  if (bar_->value() != value) {
    bar_->setValue(value);
    changed = true;
  }
  const QString text = ui::ToQString(RunStatusText(snapshot));
  if (status_->text() != text) {
    status_->setText(text);
    status_->setToolTip(text);
    changed = true;
  }
  // One refresh is one change, however many rows it marks.
  changed = ShowRows(snapshot) || changed;
  changes_ += changed;
}

bool RunProgressStrip::ShowRows(const RunProgressSnapshot& snapshot) {
  if (sites_ == nullptr) return false;
  const bool ended = snapshot.phase == RunProgressPhase::Ended || snapshot.phase == RunProgressPhase::Stopped;
  const int rows = std::min(sites_->count(), static_cast<int>(snapshot.sites.size()));
  shown_.resize(static_cast<std::size_t>(rows));
  marking_ = true;
  SiteRowsChangedInCode inCode;
  bool changed = false;
  for (int row = 0; row < rows; ++row) {
    const SiteProgressView& site = snapshot.sites[static_cast<std::size_t>(row)];
    if (site.stage == SiteStage::Out) continue;
    // A thousand rows cost a comparison each when nothing changed, no text.
    Shown& last = shown_[static_cast<std::size_t>(row)];
    const Shown now{site.stage, site.published, site.failed, site.planned, ended};
    if (last == now) continue;
    last = now;
    QListWidgetItem* item = sites_->item(row);
    const QString state = ui::ToQString(SiteStageText(site, snapshot.dryRun, ended));
    const QVariant shown = item->data(kShownStateRole);
    if (shown.isValid() && shown.toString() == state) continue;
    if (!shown.isValid()) item->setData(kPlainToolTipRole, item->data(Qt::ToolTipRole));
    item->setData(kShownStateRole, state);
    item->setIcon(IconFor(site.stage));
    // The row's text stays the site's label; its tooltip says it whole too.
    item->setToolTip(item->text() + QLatin1Char('\n') + state);
    changed = true;
  }
  marking_ = false;
  return changed;
}

void RunProgressStrip::ClearRows() {
  shown_.clear();
  if (sites_ == nullptr) return;
  marking_ = true;
  SiteRowsChangedInCode inCode;
  for (int row = 0; row < sites_->count(); ++row) {
    QListWidgetItem* item = sites_->item(row);
    if (!item->data(kShownStateRole).isValid()) continue;
    item->setIcon(QIcon());
    item->setData(Qt::ToolTipRole, item->data(kPlainToolTipRole));
    item->setData(kPlainToolTipRole, QVariant());
    item->setData(kShownStateRole, QVariant());
  }
  marking_ = false;
}

RunProgressStrip* ConnectRunProgress(QWidget& mainWindow, RunController& controller) {
  QPointer<RunProgressStrip> strip = new RunProgressStrip(mainWindow, controller);
  controller.AddPhaseListener([strip](RunPhase phase) {
    if (strip) strip->OnPhase(phase);
  });
  return strip;
}

}  // namespace pm
