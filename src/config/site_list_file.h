#pragma once
// The site list and the global settings in the configuration file, without
// any window: what the main window's loading and saving and the program
// without a window both go through.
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
#include <functional>

#include "config/config_store.h"
#include "config/global_settings.h"
#include "config/site_config.h"

namespace pm {

class PasswordSeal;

// Appends every stored site to `list`; keys missing from a section take the
// value of the section before (or the fixed default of the key). A "站点数"
// beyond the sections present counts the sections present (up to the first
// missing). With `skippedDuplicates` (import) a site whose domain, admin
// folder and user are already in the list is skipped and counted there.
// Counts and times out of their ranges (config/value_bounds.h) take their
// defaults; with `outOfRange`, one line for each, the site's label first.
// Returns the stored "现行项" (0 when absent).
int ReadSiteList(ConfigStore& store, SiteList& list, PasswordSeal* seal, int* skippedDuplicates = nullptr,
                 TextList* outOfRange = nullptr);

// Writes "站点配置" ("现行项" = `currentRow`, -1 for none) and the record
// sections, in one file update; with `changedOnly` (the main list) only the
// sections whose record differs from what they hold. False when the file
// could not be written. With a seal (the main store) a password that cannot
// be sealed is not written in the clear; without one (export) a sealed value
// that could not be opened is not written as a password. Either way the
// site's label goes to `passwordsLeftOut`.
bool WriteSiteList(ConfigStore& store, const SiteList& list, PasswordSeal* seal, int currentRow,
                   TextList* passwordsLeftOut, bool changedOnly);

// Deletes "站点序号_" + N of `store` for N beyond the list, up to the first
// that is missing.
void PruneSiteSections(ConfigStore& store, const SiteList& list);

// The enabled flag of the record at `row` (0-based) in the record and in
// its section. Ignored for rows outside the list. When the list has changed
// positions since its sections were last written or read, the whole list is
// written first, so the flag never lands in a section that holds another site.
void WriteSiteEnabled(ConfigStore& store, SiteList& list, int row, bool enabled, int currentRow);

// The global settings and the site list in one file update (`alsoWrite`
// adds what else belongs to it, such as the windows' places). False when
// the file could not be written or a password could not be stored sealed;
// `problem` then says what and why for the operator (else it is emptied).
// A store bound to no file keeps nothing and succeeds.
bool SaveSettingsFile(ConfigStore& store, const StoredGlobalSettings& global, const SiteList& list, int currentRow,
                      Text& problem, const std::function<void(ConfigStore&)>& alsoWrite = {});

// The sites of `labels` for a message: their labels joined by "、", or
// their count beyond ten.
Text NameSites(const TextList& labels);

}  // namespace pm
