#include "gui/log_window.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <array>
#include <vector>

#include "gui/window_placement.h"
#include "platform/text.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "run/run_log.h"
#include "ui_log_window.h"

namespace pm {

// Rows of three texts in one vector: appending a row costs one element, not
// one item object per cell, so a run of 100,000 lines stays light.
class LogListModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) return {};
    return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole)) return false;
    rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())] = value.toString();
    emit dataChanged(index, index, {role});
    return true;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return {};
    static const QString kTitles[] = {QStringLiteral("时间"), QStringLiteral("站点"), QStringLiteral("消息")};
    return kTitles[section];
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  bool insertRows(int row, int count, const QModelIndex& parent) override {
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1) return false;
    beginInsertRows({}, row, row + count - 1);
    rows_.insert(rows_.begin() + row, static_cast<std::size_t>(count), Row{});
    endInsertRows();
    return true;
  }

  bool removeRows(int row, int count, const QModelIndex& parent) override {
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount()) return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
  }

 private:
  using Row = std::array<QString, 3>;
  std::vector<Row> rows_;
};

LogWindow::LogWindow(std::function<void()> onLocate, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::LogWindowForm>()), model_(new LogListModel(this)) {
  form_->setupUi(this);
  // A table, not a tree: a tree view lays all its rows out again for every
  // row added, which grows with the log.
  form_->列表框->setModel(model_);
  QHeaderView* rows = form_->列表框->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(form_->列表框->fontMetrics().height() + 4);
  form_->列表框->horizontalHeader()->setHighlightSections(false);
  form_->列表框->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The message takes what the time and the site leave (the last section
  // stretches); the site is wide enough for an address with a port and a user.
  form_->列表框->setColumnWidth(0, 100);
  const int siteWidth = form_->列表框->fontMetrics().horizontalAdvance(QStringLiteral("127.0.0.1:59393(admin)")) + 16;
  form_->列表框->setColumnWidth(1, std::max(150, siteWidth));
  // The newest row stays in view. Rows may come by the thousand a second, so
  // the list is scrolled and painted at most ten times a second, not once per
  // row: a paint of the whole list takes the window's thread milliseconds.
  auto* repaint = new QTimer(this);
  repaint->setSingleShot(true);
  repaint->setInterval(100);
  connect(repaint, &QTimer::timeout, this, [this] {
    form_->列表框->scrollToBottom();
    form_->列表框->setUpdatesEnabled(true);
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this, repaint] {
    if (repaint->isActive()) return;
    if (form_->列表框->isVisible()) form_->列表框->setUpdatesEnabled(false);
    repaint->start();
  });
  connect(form_->按钮定位日志, &QPushButton::clicked, this, [locate = std::move(onLocate)] {
    if (locate) locate();
  });
  ui::Ui().RegisterWindow(this);
}

LogWindow::~LogWindow() = default;

void LogWindow::closeEvent(QCloseEvent* event) {
  // The window lives as long as the program; closing it hides it.
  event->ignore();
  HideLogWindow();
}

void LogWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int width = event->size().width();
  const int band = form_->按钮定位日志->height();
  const int listHeight = std::max(0, event->size().height() - band);
  form_->列表框->setGeometry(0, 0, width, listHeight);
  form_->按钮定位日志->setGeometry(0, listHeight, width, band);
}

void LogWindow::showEvent(QShowEvent* event) {
  // The first time over the middle of the main window; after that where the
  // operator left it.
  if (!placed_) {
    placed_ = true;
    PlaceOverMiddleOf(*this, ui::Ui().FindWindow(Gb(ui::names::kMainWindow)));
  }
  QWidget::showEvent(event);
}

}  // namespace pm
