#pragma once
// The operations of the batch tool window over many sites: deleting articles
// and categories by id range, creating categories, importing sites from text
// lines and reading every site's category list.
//
// Each operation is the click handler of its button and runs on the window's
// thread. Its button is idle while it shows its idle caption; a click while it
// shows anything else only asks the running operation to stop (the caption
// becomes the stopping caption and the shared BatchStopFlag is set). Between
// requests the operations process pending window events, so the window stays
// responsive and such a click is seen; the operation then finishes the
// request under way and ends as after a normal end (for a deletion or
// creation the interrupted site still gets its result line and its cache
// rebuild).
//
// The window's choices come from its view, read afresh where an operator's
// change during an operation counts (the counts per site, the boxes of the
// import and the reading); the main window's sites through the host.
#include <array>
#include <functional>

#include "batch/batch_site_host.h"
#include "batch/batch_stop_flag.h"
#include "batch/batch_tool_view.h"
#include "batch/category_jobs.h"
#include "platform/text.h"

namespace pm {

class BatchTools {
 public:
  BatchTools(BatchSiteHost& host, BatchToolView& view, Text programDir);

  // The two deletion buttons.
  void DeleteArticles();
  void DeleteCategories();
  // The creation button: left click from a typed list, right click from files.
  void CreateCategoriesFromList();
  void CreateCategoriesFromFiles();
  // The import button.
  void ImportSites();
  // The reading button.
  void ReadCategoryLists();
  // The count range is enabled only for "每个站点创建不同栏目".
  void ApplyCategoryModeRule();

  BatchScope Scope() { return view_.Options().scope; }
  // A button's caption when no operation of it runs.
  static const Text& IdleCaption(BatchButton button);
  BatchStopFlag& StopFlag() { return stop_; }

  // Program end (a stop signal, the session's end): true while an operation
  // of any batch tool window runs. EndAll() stops them as their stop click
  // does (after the request under way) and spares the dialogs they would
  // show at their end, so the program can save and leave once none runs.
  static bool AnyRunning();
  static void EndAll();

  // Visits the sites of the scope in list order: events are processed before
  // each row, the walk stops when the stop flag is set, and except for the
  // scope "当前网站" each visited row is shown in the site form first.
  void ForEachSiteInScope(BatchScope scope, const std::function<void(int row)>& visit);
  // How many sites `scope` takes: the "/ N" of the progress captions.
  int SitesInScope(BatchScope scope);

 private:
  struct Deletion;
  void RunDeletion(const Deletion& kind);
  void CreateCategories(const std::vector<CategoryJob>& jobs);
  // True when the button was idle; otherwise the click has asked to stop.
  bool StartOrStop(BatchButton button);
  // Shows `caption` on the button; the button is idle again once it shows its idle caption.
  void Show(BatchButton button, const Text& caption);
  void SetBusy(bool busy);

  // Counts the operation as running for AnyRunning while it lives.
  class Running {
   public:
    Running();
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };
  static bool Ending();

  BatchSiteHost& host_;
  BatchToolView& view_;
  Text programDir_;
  BatchStopFlag stop_;
  std::array<bool, 5> idle_{true, true, true, true, true};  // by BatchButton

 public:
  ~BatchTools();
};

}  // namespace pm
