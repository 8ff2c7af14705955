#pragma once
// Editing of the site list from the main window: the buttons of the site
// area, the check marks and the selection of `列表框`. Every change keeps the
// rows and the records in step and reaches the file at once (the changed
// sections only, SaveSiteListAfterEdit); a save that fails is told.
//
// Window's thread only. During a run the editing buttons are disabled; the
// check marks are held (OnSiteCheckChanged) and selecting only fills the form.
#include "config/site_config.h"

namespace pm {

enum class MoveDirection { Up, Down };
enum class EnableMode { All, None, Invert };

// The form into a record: a new site appended (checked, selected) or the
// record of `row` (the selected row unless `rowGiven`) replaced, with a fresh
// engine and run state. Returns the selected row afterwards, -1 when the
// form failed a check. Modifying from the button (neither quiet nor a row
// given) shows "已改" on `按钮修改` for a second.
int StoreFormIntoSite(bool modify, int row = -1, bool rowGiven = false, bool quiet = false);
void DeleteSite();
void ClearSites();
void MoveSite(MoveDirection direction);
void SetAllEnabled(EnableMode mode);

// The operator changed the check mark of `row`: written at once outside a
// run, put back to the record's flag during one.
void OnSiteCheckChanged(int row);
// The selected row changed (or another operation asks to show it): fills
// the form and applies the Shift and Ctrl ticking rules.
void OnSiteSelected();

// True while the main window shows a run whose sites publish or stop (its
// completion action does not count).
bool RunUnderWay();

// Selects `row` of `列表框` (-1: none) without the window's selection
// handler running for it.
void SelectSiteRow(int row);

// While one of these lives, changes of `列表框` come from the program, not
// from the operator: the window's row handlers do nothing.
class SiteRowsChangedInCode {
 public:
  SiteRowsChangedInCode();
  ~SiteRowsChangedInCode();
  SiteRowsChangedInCode(const SiteRowsChangedInCode&) = delete;
  SiteRowsChangedInCode& operator=(const SiteRowsChangedInCode&) = delete;
};
bool SiteRowsChangingInCode();

// Resets the Shift range anchor to row 0 (a new list).
void ResetRangeAnchor();

}  // namespace pm
