#include "gui/main_window/run_buttons.h"

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "gui/log_window.h"
#include "gui/main_window/run_progress_strip.h"
#include "gui/main_window/run_view.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "run/run_log.h"

namespace pm {
namespace {

RunPhase& Shown() {
  static RunPhase phase = RunPhase::Idle;
  return phase;
}

}  // namespace

void ShowRunPhase(RunPhase phase) {
  static const Text kWindow = Gb(ui::names::kMainWindow), kStart = Gb("按钮开始更新"), kStop = Gb("按钮停止更新");
  static const Text kIdle = Gb("开始站群更新"), kRunning = Gb("停止站群更新"), kStopping = Gb("正在停止中..");
  static const char* const kLocked[] = {"单选框先后独立", "单选框同步循环", "按钮导入", "按钮导出",        "按钮上移",
                                        "按钮下移",       "按钮启用",       "按钮不启", "按钮反启",        "按钮添加",
                                        "按钮修改",       "按钮删除",       "按钮清空", "按钮读取分类列表"};
  Shown() = phase;
  auto& ui = ui::Ui();
  const bool publishing = phase == RunPhase::Running || phase == RunPhase::Stopping;
  ui.SetText(kWindow, kStart, phase == RunPhase::Running ? kRunning : phase == RunPhase::Stopping ? kStopping : kIdle);
  ui.SetVisible(kWindow, kStop, publishing);
  for (const char* name : kLocked) ui.SetEnabled(kWindow, Gb(name), !publishing);
}

RunPhase ShownRunPhase() { return Shown(); }

void ConnectRunButtons(QWidget& mainWindow, RunController& controller) {
  controller.SetView(MainWindowRunView());
  controller.log().SetRows(&LogWindowRows());
  controller.AddPhaseListener(ShowRunPhase);
  ConnectRunProgress(mainWindow, controller);
  auto* start = mainWindow.findChild<QPushButton*>(QStringLiteral("按钮开始更新"));
  auto* stopSelected = mainWindow.findChild<QPushButton*>(QStringLiteral("按钮停止更新"));
  auto* viewLog = mainWindow.findChild<QPushButton*>(QStringLiteral("按钮查看日志"));
  auto* sites = mainWindow.findChild<QListWidget*>(QStringLiteral("列表框"));
  RunController* run = &controller;
  if (start != nullptr) {
    QObject::connect(start, &QPushButton::clicked, start, [run] {
      run->SetListingMethod(ListingMethod::Pattern);
      run->StartOrStopRun(false);
    });
    start->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(start, &QWidget::customContextMenuRequested, start, [run] {
      run->SetListingMethod(ListingMethod::FindFile);
      run->StartOrStopRun(false);
    });
  }
  // The preview button lists as the start button does: left click by
  // pattern, right click by find-file.
  if (auto* preview = mainWindow.findChild<QPushButton*>(QStringLiteral("按钮预览发布"))) {
    QObject::connect(preview, &QPushButton::clicked, preview, [run] {
      if (run->RunUnderWay()) return;
      run->SetListingMethod(ListingMethod::Pattern);
      run->StartDryRun();
    });
    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(preview, &QWidget::customContextMenuRequested, preview, [run] {
      if (run->RunUnderWay()) return;
      run->SetListingMethod(ListingMethod::FindFile);
      run->StartDryRun();
    });
  }
  if (stopSelected != nullptr)
    QObject::connect(stopSelected, &QPushButton::clicked, stopSelected, [run] { run->StopSelectedSite(); });
  if (viewLog != nullptr) QObject::connect(viewLog, &QPushButton::clicked, viewLog, [] { ToggleLogWindow(); });
  if (sites != nullptr && stopSelected != nullptr)
    QObject::connect(sites, &QListWidget::currentRowChanged, stopSelected, [run, stopSelected](int row) {
      if (run->RunUnderWay()) stopSelected->setEnabled(run->SiteRunning(row + 1));
    });
}

}  // namespace pm
