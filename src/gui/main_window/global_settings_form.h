#pragma once
// The run-wide settings in the main window's controls (编辑框同时站点数 and
// the others beside it), and the settings the run reads from them.
#include "config/global_settings.h"
#include "net/http_engine.h"

namespace pm {

// The controls' values and the remembered dialog paths. Callable from any
// thread: the reading is done on the window's thread in one go.
StoredGlobalSettings GlobalSettingsInWindow();
// Puts `settings` into the controls (and the dialog paths), then enables
// 编辑框全局更新数量 exactly while its tick box is ticked.
void ShowGlobalSettings(const StoredGlobalSettings& settings);
// TypedGlobalSettings of the controls: what a run started from the window reads.
GlobalSettings WindowGlobalSettings();
// 组合框访问方式 read afresh (from any thread): the access method of the
// sessions the window makes (site form, batch tools, category reading).
AccessMethod WindowAccessMethod();

}  // namespace pm
