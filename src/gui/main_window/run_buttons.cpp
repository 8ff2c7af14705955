/*
 * Connects the main window's run buttons to the run controller and makes the window follow the
 * run's phase. Clicks go to the controller, and its phase changes come back through the listener
 * ShowRunPhase, which alone writes the remembered phase. ConnectRunButtons is meant to run once
 * the window's controls exist, since it looks them up by name and skips those it does not find.
 */
#include "gui/main_window/run_buttons.h"

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "gui/log_window.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/run_progress_strip.h"
#include "gui/main_window/run_view.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/run_controller.h"
#include "run/run_log.h"

namespace pm {
namespace {

// Holds the phase in a function-local static, so it starts as Idle before the first ShowRunPhase
// call.
RunPhase& Shown() {
  static RunPhase phase = RunPhase::Idle;
  return phase;
}

}  // namespace

void ShowRunPhase(RunPhase phase) {
  using namespace gui::main;
  static const Text kIdle = Gb("开始站群更新"), kRunning = Gb("停止站群更新"), kStopping = Gb("正在停止中..");
  // What a run keeps the operator from changing.
  static constexpr Control kLocked[] = {kIndependentLoop, kSynchronousLoop, kImport, kExport, kMoveUp,
                                        kMoveDown,        kEnable,          kDisable, kInvertEnabled, kAdd,
                                        kModify,          kDelete,          kClear,  kReadCategories};
  Shown() = phase;
  // Completing counts as not publishing: the start caption returns, the stop-selected button hides
  // and the locked controls open before the phase reaches Idle.
  const bool publishing = phase == RunPhase::Running || phase == RunPhase::Stopping;
  gui::SetText(kStart, phase == RunPhase::Running ? kRunning : phase == RunPhase::Stopping ? kStopping : kIdle);
  gui::SetVisible(kStopSelected, publishing);
  for (const Control control : kLocked) gui::SetEnabled(control, !publishing);
}

RunPhase ShownRunPhase() { return Shown(); }

void ConnectRunButtons(QWidget& mainWindow, RunController& controller) {
  controller.SetView(MainWindowRunView());
  controller.log().SetRows(&LogWindowRows());
  controller.AddPhaseListener(ShowRunPhase);
  ConnectRunProgress(mainWindow, controller);
  auto* start = gui::FindIn<QPushButton>(mainWindow, gui::main::kStart);
  auto* stopSelected = gui::FindIn<QPushButton>(mainWindow, gui::main::kStopSelected);
  auto* viewLog = gui::FindIn<QPushButton>(mainWindow, gui::main::kViewLog);
  auto* sites = gui::FindIn<QListWidget>(mainWindow, gui::main::kSiteList);
  // The click handlers copy this pointer, so the controller must outlive the buttons or at least
  // their last click.
  RunController* run = &controller;
  if (start != nullptr) {
    QObject::connect(start, &QPushButton::clicked, start, [run] {
      run->SetListingMethod(ListingMethod::Pattern);
      run->StartOrStopRun(false);
    });
    // Qt emits customContextMenuRequested only under this policy. Without it a right click would
    // never reach the handler below.
    start->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(start, &QWidget::customContextMenuRequested, start, [run] {
      run->SetListingMethod(ListingMethod::FindFile);
      run->StartOrStopRun(false);
    });
  }
  // The preview button lists as the start button does: left click by
  // pattern, right click by find-file.
  if (auto* preview = gui::FindIn<QPushButton>(mainWindow, gui::main::kPreview)) {
    QObject::connect(preview, &QPushButton::clicked, preview, [run] {
      // Leaves before SetListingMethod, so a click on preview cannot change the listing method of
      // a run under way.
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
  // The stop-selected button is the connection's context, so Qt drops the connection with it and
  // the captured pointer is not used afterwards. The list's row counts from 0 and the controller's
  // site from 1.
  if (sites != nullptr && stopSelected != nullptr)
    QObject::connect(sites, &QListWidget::currentRowChanged, stopSelected, [run, stopSelected](int row) {
      if (run->RunUnderWay()) stopSelected->setEnabled(run->SiteRunning(row + 1));
    });
}

}  // namespace pm
