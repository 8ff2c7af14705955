#include "gui/log_window.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <array>
#include <vector>

#include "config/config_store.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/shared_window_controls.h"
#include "gui/window_placement.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/text.h"
#include "platform/qt/toolkit.h"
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

bool IsFailureMessage(const QString& message) {
  static const QRegularExpression kFailure(
      QStringLiteral("失败|错误|出错|无法|不存在|超时|拒绝|过大|没有得到|没有找到|未通过|放弃|中断"));
  return message.contains(kFailure);
}

// The rows that the search text and the failures-only switch let through.
// Set on the list only while one of them is on, so that a long run without a
// filter pays nothing for it.
class LogFilterModel final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  void Set(const QString& search, bool failuresOnly) {
    search_ = search.trimmed();
    failuresOnly_ = failuresOnly;
    invalidateFilter();
  }
  bool Active() const { return failuresOnly_ || !search_.isEmpty(); }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QString message = sourceModel()->index(row, 2, parent).data().toString();
    if (failuresOnly_ && !IsFailureMessage(message)) return false;
    if (search_.isEmpty()) return true;
    return message.contains(search_, Qt::CaseInsensitive) ||
           sourceModel()->index(row, 1, parent).data().toString().contains(search_, Qt::CaseInsensitive);
  }

 private:
  QString search_;
  bool failuresOnly_ = false;
};

LogWindow::LogWindow(std::function<void()> onLocate, QWidget* parent)
    : QWidget(parent),
      form_(std::make_unique<Ui::LogWindowForm>()),
      model_(new LogListModel(this)),
      filter_(new LogFilterModel(this)) {
  form_->setupUi(this);
  filter_->setSourceModel(model_);
  form_->编辑框日志详情->setFixedHeight(form_->编辑框日志详情->fontMetrics().lineSpacing() * 3 + 10);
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
    ShowCounts();
  });
  connect(model_, &QAbstractItemModel::modelReset, this, &LogWindow::ShowCounts);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &LogWindow::ShowCounts);
  connect(form_->编辑框搜索日志, &QLineEdit::textChanged, this, &LogWindow::ApplyFilter);
  connect(form_->选择框只看失败, &QCheckBox::toggled, this, &LogWindow::ApplyFilter);

  // Lines are copied as the file holds them: time, site and message separated by tabs.
  auto* copy = new QAction(QStringLiteral("复制选中的行"), form_->列表框);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &LogWindow::CopySelectedLines);
  form_->列表框->addAction(copy);
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this, repaint] {
    if (repaint->isActive()) return;
    if (form_->列表框->isVisible()) form_->列表框->setUpdatesEnabled(false);
    repaint->start();
  });
  connect(form_->按钮定位日志, &QPushButton::clicked, this, [locate = std::move(onLocate)] {
    if (locate) locate();
  });
  ConnectCurrentLine();
  // Where the operator left it; the first time beside the main window, so
  // that it covers neither the site list nor the start button.
  KeepWindowPlace(*this, ConfigStore::Main(),
                  [](QWidget& w) { PlaceBeside(w, ui::Ui().FindWindow(Gb(ui::names::kMainWindow))); });
  ui::Ui().RegisterWindow(this);
}

void LogWindow::ConnectCurrentLine() {
  // The view's selection model is replaced with its model: connect anew each time.
  connect(form_->列表框->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &LogWindow::ShowCurrentLine);
}

void LogWindow::ApplyFilter() {
  filter_->Set(form_->编辑框搜索日志->text(), form_->选择框只看失败->isChecked());
  QAbstractItemModel* wanted = filter_->Active() ? static_cast<QAbstractItemModel*>(filter_) : model_;
  if (form_->列表框->model() != wanted) {
    form_->列表框->setModel(wanted);
    ConnectCurrentLine();
  }
  form_->列表框->scrollToBottom();
  ShowCurrentLine();
  ShowCounts();
}

void LogWindow::ShowCounts() {
  const int all = model_->rowCount();
  form_->标签日志行数->setText(filter_->Active() ? QStringLiteral("显示 %1 / 共 %2 行").arg(filter_->rowCount()).arg(all)
                                                : QStringLiteral("共 %1 行").arg(all));
}

void LogWindow::ShowCurrentLine() {
  const QModelIndex current = form_->列表框->currentIndex();
  if (!current.isValid()) {
    form_->编辑框日志详情->clear();
    return;
  }
  const QAbstractItemModel* shown = form_->列表框->model();
  QStringList cells;
  for (int c = 0; c < 3; ++c) cells << shown->index(current.row(), c).data().toString();
  form_->编辑框日志详情->setPlainText(cells.join(QStringLiteral("  ")));
}

void LogWindow::CopySelectedLines() const {
  const QAbstractItemModel* shown = form_->列表框->model();
  QModelIndexList rows = form_->列表框->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& row : rows) {
    QStringList cells;
    for (int c = 0; c < 3; ++c) cells << shown->index(row.row(), c).data().toString();
    lines << cells.join(QLatin1Char('\t'));
  }
  if (!lines.isEmpty()) ui::Ui().Ask().SetClipboardText(ui::FromQString(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

LogWindow::~LogWindow() = default;

void LogWindow::closeEvent(QCloseEvent* event) {
  // The window lives as long as the program; closing it hides it.
  event->ignore();
  HideLogWindow();
}

namespace {

const Text& LogWindowByName() {
  static const Text name = Gb(ui::names::kLogWindow);
  return name;
}
const Text& MainWindowByName() {
  static const Text name = Gb(ui::names::kMainWindow);
  return name;
}
const Text& ViewLogButton() {
  static const Text name = gui::main::kViewLog.Gb();
  return name;
}

// The log window's list by its name: rows queued for a window that is gone
// (or not built) go nowhere.
class LogWindowRowsByName final : public RunLogRows {
 public:
  void Clear() override { ui::Ui().ClearListRows(LogWindowByName(), List()); }
  void ShowLogFile(const Text& fileName) override {
    static const Text kCaption = Gb("点击定位日志文件：");
    gui::SetText(gui::log::kLocateFile, kCaption + fileName);
  }
  // The log window keeps its newest row in view.
  void Add(const TextList& cells) override { ui::Ui().AddListRow(LogWindowByName(), List(), cells); }

 private:
  static const Text& List() {
    static const Text name = gui::log::kRows.Gb();
    return name;
  }
};

}  // namespace

RunLogRows& LogWindowRows() {
  static LogWindowRowsByName rows;
  return rows;
}

void LocateLogFile(const RunLog& log) {
  const Text path = log.LogFilePath();
  if (path.empty() || !fs::Exists(path)) return;
  ui::Toolkit::Ask().ShowInFileManager(fs::FolderOf(path), path);
}

void ShowLogWindow() {
  auto& ui = ui::Ui();
  ui.ShowWindow(LogWindowByName());
  ui.BringToFront(LogWindowByName());
}

void ToggleLogWindow() {
  static const Text kView = Gb("查看日志");
  static const Text kClose = Gb("关闭日志");
  auto& ui = ui::Ui();
  if (ui.GetText(MainWindowByName(), ViewLogButton()) == kView) {
    ui.SetText(MainWindowByName(), ViewLogButton(), kClose);
    ShowLogWindow();
  } else {
    ui.SetText(MainWindowByName(), ViewLogButton(), kView);
    ui.HideWindow(LogWindowByName());
  }
}

void HideLogWindow() {
  static const Text kView = Gb("查看日志");
  ui::Ui().HideWindow(LogWindowByName());
  if (ui::Ui().WindowExists(MainWindowByName())) ui::Ui().SetText(MainWindowByName(), ViewLogButton(), kView);
}

}  // namespace pm
