#pragma once
// Where the site list and the global settings live in the configuration file
// and when they are read and written.
//
// Sections: "基本配置" (global settings), "站点配置" ("站点数", "现行项") and
// "站点序号_" + N for record N, written whole at every save in list order.
// Sections beyond "站点数" are ignored at load and removed at exit.
//
// Passwords: on the main store they are sealed (password_seal.h); a plain
// stored value is read as it is and sealed at the next save. On the stores of
// import and export (seal == nullptr) they are written as typed, so a file
// moves to another installation; a sealed value found there is opened when
// the seal can.
//
// Every routine keeps `列表框` of the main window in step with the list and
// runs on the window's thread.
#include "config/config_store.h"
#include "config/site_config.h"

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

// For the start-up: which sites of the main list hold a sealed password that
// could not be opened, why, and what to do; empty when there are none.
Text UnopenedPasswordsWarning();

// After an edit of the main list (add, modify, delete, move, import,
// clear): "站点配置" and the sections whose record differs from what they
// hold, in one atomic file update, so a crash loses no row. False (with
// SaveProblem()) when the file could not be written.
bool SaveSiteListAfterEdit();

// The sites of `labels` for a message: their labels joined by "、", or
// their count beyond ten.
Text NameSites(const TextList& labels);

// Appends every stored site to `list` and a checked or unchecked row with its
// label to `列表框`; keys missing from a section take the value of the
// section before (or the fixed default of the key). A "站点数" beyond the
// sections present counts the sections present (up to the first missing).
// With `skippedDuplicates` (import) a site whose domain, admin folder and
// user are already in the list is skipped and counted there. Updates the
// site group's caption and returns the stored "现行项" (0 when absent).
int LoadSiteList(ConfigStore& store, SiteList& list, PasswordSeal* seal, int* skippedDuplicates = nullptr);

// Start-up: the global settings of the main store into their controls (each
// control's state as the default), then the main site list; the stored row is
// selected. Returns the selected row (-1 for none).
int LoadAllSettings();

// Deletes "站点序号_" + N of the main store for N beyond the list, up to the
// first that is missing.
void PruneSiteSections(ConfigStore& store, const SiteList& list);

// Writes the check mark of `row` as the enabled flag of its record, in the
// main store and in the record. Ignored for rows outside the list. When the
// list has changed positions since its sections were last written or read,
// the whole list is saved first, so the flag never lands in a section that
// holds another site.
void PersistSiteEnabled(int row);

// "网站列表(" + rows + ") - ..." as the caption of `分组框3`.
void UpdateSiteListCaption();

// Names the main window's controls used here (GB18030).
const Text& MainWindowName();   // "主窗口"
const Text& SiteListBoxName();  // "列表框"

}  // namespace pm
