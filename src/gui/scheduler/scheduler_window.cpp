#include "gui/scheduler/scheduler_window.h"

#include <QAbstractItemModel>
#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>

#include "config/config_store.h"
#include "gui/main_window/run_buttons.h"
#include "gui/scheduler/scheduler_controls.h"
#include "gui/window_placement.h"
#include "platform/clock.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit_qstring.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "scheduler/due_points.h"
#include "ui_scheduler_window.h"

namespace pm {

SchedulerWindow::SchedulerWindow(QWidget* owner, const Text& programDirectory, ConfigStore& store, RunStarter& runs)
    : QWidget(owner, Qt::Window),
      form_(std::make_unique<Ui::SchedulerWindowForm>()),
      timer_(new QTimer(this)),
      task_(programDirectory, store, runs) {
  form_->setupUi(this);
  timer_->setObjectName(QString::fromUtf8(gui::scheduler::kTimer.utf8));
  timer_->setTimerType(Qt::PreciseTimer);  // late ticks are still handled; this keeps them few
  setAttribute(Qt::WA_DeleteOnClose);
  ui::Ui().RegisterWindow(this);

  connect(timer_, &QTimer::timeout, this, [this] { task_.Tick(); });
  connect(form_->按钮使用前必看, &QPushButton::clicked, this, [this] { task_.ShowHelp(); });
  connect(form_->按钮读当前时间, &QPushButton::clicked, this, [this] { task_.ReadCurrentTime(); });
  // A time that can never be due is refused where it is typed.
  connect(form_->按钮添加, &QPushButton::clicked, this, [this] {
    if (TimeBoxReadable()) task_.Add();
    ShowNextRun();
  });
  connect(form_->按钮修改, &QPushButton::clicked, this, [this] {
    if (TimeBoxReadable()) task_.Modify();
    ShowNextRun();
  });
  // Enter in the time box adds the point; Escape closes the window.
  connect(form_->编辑框时间, &QLineEdit::returnPressed, form_->按钮添加, &QPushButton::click);
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
  connect(form_->按钮删除, &QPushButton::clicked, this, [this] { task_.Delete(); });
  connect(form_->按钮清空, &QPushButton::clicked, this, [this] { task_.Clear(); });
  connect(form_->按钮开始任务, &QPushButton::clicked, this, [this] { task_.StartOrStop(); });
  connect(form_->选择框开始任务, &QCheckBox::clicked, this, [this] { task_.AutoStartClicked(); });
  connect(form_->列表框计划列表, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { task_.Select(form_->列表框计划列表->row(item)); });
  connect(form_->列表框计划列表, &QListWidget::currentRowChanged, this, [this](int row) { task_.Select(row); });

  task_.Load();

  // The next start in sight: every change of the list, and every second.
  QAbstractItemModel* points = form_->列表框计划列表->model();
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(points, signal, this, &SchedulerWindow::ShowNextRun);
  connect(points, &QAbstractItemModel::dataChanged, this, &SchedulerWindow::ShowNextRun);
  connect(points, &QAbstractItemModel::modelReset, this, &SchedulerWindow::ShowNextRun);
  auto* clock = new QTimer(this);
  clock->setInterval(1000);
  connect(clock, &QTimer::timeout, this, &SchedulerWindow::ShowNextRun);
  clock->start();
  ShowNextRun();
}

bool SchedulerWindow::TimeBoxReadable() {
  const Text text = ui::FromQString(form_->编辑框时间->text());
  if (ReadTimeOfDay(text)) return true;
  ui::Ui().MessageBox(Gb("“") + text +
                          Gb("”不是可用的时间，这个时间点永远不会执行。\r\n请按 时:分 或 时:分:秒 填写，例如 8:30 或 "
                             "08:30:00（时 0-23，分和秒 0-59）。"),
                      Text(), ui::Buttons::Ok, true);
  form_->编辑框时间->setFocus();
  form_->编辑框时间->selectAll();
  return false;
}

void SchedulerWindow::ShowNextRun() {
  const int now = static_cast<int>(LocalSeconds(LocalNow()) % kSecondsPerDay);
  const std::optional<int> wait = SecondsToNextPoint(task_.Points(), now);
  QString text;
  if (!wait) {
    text = QStringLiteral("没有打勾的可用时间点");
  } else {
    const int at = now + *wait;
    const int second = at % kSecondsPerDay;
    text = QStringLiteral("下次更新：%1 %2:%3:%4（还有 %5 小时 %6 分）")
               .arg(at >= kSecondsPerDay ? QStringLiteral("明天") : QStringLiteral("今天"))
               .arg(second / 3600, 2, 10, QLatin1Char('0'))
               .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(second % 60, 2, 10, QLatin1Char('0'))
               .arg(*wait / 3600)
               .arg(*wait / 60 % 60);
    if (!task_.Active()) text += QStringLiteral("，任务未开始");
  }
  if (form_->标签下次更新->text() != text) form_->标签下次更新->setText(text);
}

SchedulerWindow::~SchedulerWindow() {
  // The list's rows go with the window: its model must not call back into a
  // window that is being taken apart.
  form_->列表框计划列表->model()->disconnect(this);
  task_.SavePoints();
}

void SchedulerWindow::closeEvent(QCloseEvent* event) {
  if (task_.CloseRequested()) {
    event->ignore();
    hide();
    return;
  }
  event->accept();  // destroyed (WA_DeleteOnClose); the next opening loads it anew
}

// ---------------------------------------------------------------- run entry

MainWindowRunStarter::MainWindowRunStarter(Entry entry, std::function<bool()> underWay,
                                           std::function<bool()> endMessage, std::function<void()> dismissEndMessage)
    : entry_(std::move(entry)),
      underWay_(std::move(underWay)),
      endMessage_(std::move(endMessage)),
      dismissEndMessage_(std::move(dismissEndMessage)) {}

bool MainWindowRunStarter::RunGoing() const {
  // A finished run whose message waits for an operator away from the desk
  // blocks no time point.
  if (endMessage_ && endMessage_()) return pending_;
  return pending_ || (underWay_ && underWay_()) || ShownRunPhase() != RunPhase::Idle;
}

void MainWindowRunStarter::StartScheduledRun() {
  if (pending_) return;
  pending_ = true;
  if (endMessage_ && endMessage_() && dismissEndMessage_) dismissEndMessage_();
  StartWhenIdle(100);
}

void MainWindowRunStarter::StartWhenIdle(int attempts) {
  QMetaObject::invokeMethod(
      &context_,
      [this, attempts] {
        // The dismissed message's run is still leaving: ask again shortly.
        if (endMessage_ && attempts > 0 && ((underWay_ && underWay_()) || ShownRunPhase() != RunPhase::Idle)) {
          QTimer::singleShot(20, &context_, [this, attempts] { StartWhenIdle(attempts - 1); });
          return;
        }
        pending_ = false;
        // The same call would stop a run that began in the meantime.
        if (!RunGoing() && entry_) entry_(true);
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------- opener

SchedulerOpener::SchedulerOpener(QWidget* owner, Text programDirectory, ConfigStore& store,
                                 std::unique_ptr<RunStarter> runs)
    : owner_(owner), dir_(std::move(programDirectory)), store_(store), runs_(std::move(runs)) {}

SchedulerOpener::~SchedulerOpener() { delete window_.data(); }

SchedulerWindow* SchedulerOpener::Open() {
  if (window_.isNull()) {
    window_ = new SchedulerWindow(owner_, dir_, store_, *runs_);
    // Where the operator left it, at first over the middle of the main window.
    KeepWindowPlace(*window_, store_, [owner = owner_](QWidget& w) { PlaceOverMiddleOf(w, owner); });
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_.data();
}

void SchedulerOpener::StartUp() {
  store_.SetSection(Gb("基本配置"));
  if (!store_.ReadBool(Gb("自动开启计划任务"), false)) return;
  SchedulerWindow* window = Open();
  if (window != nullptr && !window->Task().Active()) window->Task().StartOrStop();
}

}  // namespace pm
