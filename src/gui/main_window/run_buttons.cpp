#include "gui/main_window/run_buttons.h"

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "run/run_controller.h"
#include "run/run_log.h"

namespace pm {

void ConnectRunButtons(QWidget& mainWindow, RunController& controller) {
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
