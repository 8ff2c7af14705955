#pragma once
// The main window: site list and site form, global settings, run controls and
// the tool strip. Layout, captions and defaults live in main_window.ui; this
// class connects the controls to their handlers (site list editing, import
// and export, the list dialogs, the tool strip) and owns start-up, the tray
// icon and the orderly end of the program.
//
// Other windows plug in at the handlers below (OpenBatchTool, OpenScheduler,
// OnMainWindowFirstShown, ...): each is the one place its control calls.
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>

#include "gui/main_window/site_form.h"
#include "platform/qt/toolkit.h"

QT_BEGIN_NAMESPACE
namespace Ui {
class MainWindowForm;
}
QT_END_NAMESPACE

namespace pm {

class SchedulerOpener;
class SiteListFilter;

class MainWindow final : public QWidget {
  Q_OBJECT

 public:
  // Start-up: reads the global settings and the site list of the main
  // configuration store (bound before) into the controls and shows the
  // stored row. `programDir` is where the program keeps its files.
  explicit MainWindow(const Text& programDir = Text(), QWidget* parent = nullptr);
  ~MainWindow() override;

  const Text& ProgramDir() const { return programDir_; }

  // Ends the process once the window has closed. `runUnderWay` says a run was
  // still going (its threads end with the process). Tests replace it.
  using ExitAction = std::function<void(int exitCode, bool runUnderWay)>;
  void SetExitAction(ExitAction action);
  // Work done on the way out, after the windows are hidden and before the
  // tray icon goes (saving the settings, pruning the site sections).
  void SetBeforeExit(std::function<void()> steps);

  // The window's close control and the tray's exit: asks first while a run
  // is under way or the scheduler's task runs, and again when the settings
  // cannot be saved (retry, end without saving, or stay); false when the
  // operator keeps the program running.
  bool CloseMainWindow();
  // The same way out without any question, for requests from outside (a stop
  // signal, the end of the desktop session). `busyBelow`: a run, its
  // completion action or a modal dialog still sits on the stack below this
  // call, so the process has to end here, as after closing during a run.
  void CloseWithoutAsking(bool busyBelow);
  void OnTrayEvent(ui::TrayEvent event);
  // The scheduler window's opener, used by the tool strip's "计划任务" and at
  // the first activation. Without one those do nothing.
  void SetScheduler(std::unique_ptr<SchedulerOpener> opener);
  SchedulerOpener* Scheduler() const { return scheduler_.get(); }
  // Once, when the window is first shown: the scheduler starts when its
  // auto-start key is on.
  void OnMainWindowFirstShown();
  // Left click of `按钮选择目录`: a folder browser for `编辑框文章目录`.
  void ChooseArticleDir();
  // Right button on `按钮选择目录`: a file manager on the directory above.
  void OpenArticleDirParent();

  // Tool strip.
  void ShowHelp();       // "疑点说明"
  void GlobalSave();     // "全局保存"
  void OpenBatchTool();  // "批处理工具"
  void OpenStatistics();  // "发布统计"
  void OpenScheduler();  // "计划任务"

  // The list buttons of the site form (keywords, tags, authors).
  enum class ListButton { Keywords, Tags, Authors };
  void EditList(ListButton which);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnMainWindowCreated();
  void DrawPictures();
  void ConnectOptionRules();
  void ConnectSiteList();
  void ConnectStrip();
  void ConnectKeys();
  void ConnectFirstStartHints();
  void ConnectSiteFilter();
  void SetUpAccessibility();
  // Saves and ends; false when the operator chose to stay after a failed save.
  bool FinishClosing(bool runUnderWay, bool mayAsk);

  std::unique_ptr<Ui::MainWindowForm> form_;
  Text programDir_;
  ExitAction exit_;
  std::function<void()> beforeExit_;
  bool closing_ = false;    // asking whether to close
  bool finishing_ = false;  // saving and ending
  bool shownBefore_ = false;
  std::unique_ptr<SchedulerOpener> scheduler_;
  SiteListFilter* filter_ = nullptr;  // a child of its box
};

// The help text behind "疑点说明".
Text HelpText();

// Picture for the tool strip and the program icon, drawn in code.
enum class StripPicture { Help, Save, Statistics, Batch, Schedule, Program };
QPixmap DrawStripPicture(StripPicture which, int size);

}  // namespace pm
