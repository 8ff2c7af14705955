#pragma once
// When the main window reads and writes the site list and the global settings
// (the file's layout: config/site_list_file.h).
//
// Every routine keeps `列表框` of the main window in step with the list and
// runs on the window's thread.
#include "config/config_store.h"
#include "config/site_config.h"
#include "config/site_list_file.h"

namespace pm {

class PasswordSeal;

// Writes the global settings and the site list to the main store, in one
// file update. False when the file could not be written or a password could
// not be stored sealed; SaveProblem() then says what and why.
bool SaveAllSettings();
// Why the last SaveAllSettings fell short, for the operator; empty after one
// that stored everything.
const Text& SaveProblem();

// Writes "站点配置" and one section per record, every key every time, in one
// file update. "现行项" is the selected row of `列表框` (-1 for none). False
// when the file could not be written. With a seal (the main store) a
// password that cannot be sealed is not written in the clear; without one
// (export) a sealed value that could not be opened is not written as a
// password. Either way the site's label goes to `passwordsLeftOut`.
bool SaveSiteList(ConfigStore& store, const SiteList& list, PasswordSeal* seal,
                  TextList* passwordsLeftOut = nullptr);

// The counts and times that the last LoadAllSettings or LoadSiteList found
// out of their ranges and set to their defaults, one line each, the site's
// label first; empty when there were none.
Text OutOfRangeWarning();

// For the start-up: which sites of the main list hold a sealed password that
// could not be opened, why, and what to do; empty when there are none.
Text UnopenedPasswordsWarning();

// After an edit of the main list (add, modify, delete, move, import,
// clear): "站点配置" and the sections whose record differs from what they
// hold, in one atomic file update, so a crash loses no row. False (with
// SaveProblem()) when the file could not be written or a password could not
// be stored sealed (those sites' labels in `passwordsLeftOut`).
bool SaveSiteListAfterEdit(TextList* passwordsLeftOut = nullptr);

// ReadSiteList, and a checked or unchecked row with its label in `列表框`
// for every site appended. Updates the site group's caption and returns the
// stored "现行项" (0 when absent).
int LoadSiteList(ConfigStore& store, SiteList& list, PasswordSeal* seal, int* skippedDuplicates = nullptr);

// Start-up: the global settings of the main store into their controls (each
// control's state as the default), then the main site list; the stored row is
// selected. Returns the selected row (-1 for none).
int LoadAllSettings();

// Writes the check mark of `row` as the enabled flag of its record, in the
// main store and in the record. Ignored for rows outside the list. When the
// list has changed positions since its sections were last written or read,
// the whole list is saved first, so the flag never lands in a section that
// holds another site.
void PersistSiteEnabled(int row);

// "网站列表(" + rows + ") - ..." as the caption of `分组框3`; while the
// filter box hides rows, "网站列表(" + shown + "/" + rows + ") - ...".
void UpdateSiteListCaption();

// Names the main window's controls used here (GB18030).
const Text& MainWindowName();   // "主窗口"
const Text& SiteListBoxName();  // "列表框"

}  // namespace pm
