#include "gui/scheduler/scheduler_window.h"

#include <QCloseEvent>
#include <QTimer>

#include "gui/main_window/run_buttons.h"
#include "gui/window_placement.h"
#include "config/config_store.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "ui_scheduler_window.h"

namespace pm {

SchedulerWindow::SchedulerWindow(QWidget* owner, const Text& programDirectory, ConfigStore& store, RunStarter& runs)
    : QWidget(owner, Qt::Window),
      form_(std::make_unique<Ui::SchedulerWindowForm>()),
      timer_(new QTimer(this)),
      task_(programDirectory, store, runs) {
  form_->setupUi(this);
  timer_->setObjectName(QStringLiteral("时钟计划任务"));
  timer_->setTimerType(Qt::PreciseTimer);  // late ticks are still handled; this keeps them few
  setAttribute(Qt::WA_DeleteOnClose);
  ui::Ui().RegisterWindow(this);

  connect(timer_, &QTimer::timeout, this, [this] { task_.Tick(); });
  connect(form_->按钮使用前必看, &QPushButton::clicked, this, [this] { task_.ShowHelp(); });
  connect(form_->按钮读当前时间, &QPushButton::clicked, this, [this] { task_.ReadCurrentTime(); });
  connect(form_->按钮添加, &QPushButton::clicked, this, [this] { task_.Add(); });
  connect(form_->按钮修改, &QPushButton::clicked, this, [this] { task_.Modify(); });
  connect(form_->按钮删除, &QPushButton::clicked, this, [this] { task_.Delete(); });
  connect(form_->按钮清空, &QPushButton::clicked, this, [this] { task_.Clear(); });
  connect(form_->按钮开始任务, &QPushButton::clicked, this, [this] { task_.StartOrStop(); });
  connect(form_->选择框开始任务, &QCheckBox::clicked, this, [this] { task_.AutoStartClicked(); });
  connect(form_->列表框计划列表, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { task_.Select(form_->列表框计划列表->row(item)); });
  connect(form_->列表框计划列表, &QListWidget::currentRowChanged, this, [this](int row) { task_.Select(row); });

  task_.Load();
}

SchedulerWindow::~SchedulerWindow() { task_.SavePoints(); }

void SchedulerWindow::closeEvent(QCloseEvent* event) {
  if (task_.CloseRequested()) {
    event->ignore();
    hide();
    return;
  }
  event->accept();  // destroyed (WA_DeleteOnClose); the next opening loads it anew
}

// ---------------------------------------------------------------- run entry

MainWindowRunStarter::MainWindowRunStarter(Entry entry, std::function<bool()> underWay)
    : entry_(std::move(entry)), underWay_(std::move(underWay)) {}

bool MainWindowRunStarter::RunGoing() const {
  return pending_ || (underWay_ && underWay_()) || ShownRunPhase() != RunPhase::Idle;
}

void MainWindowRunStarter::StartScheduledRun() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      &context_,
      [this] {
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
