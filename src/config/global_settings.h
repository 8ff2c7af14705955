#pragma once
// The run-wide settings: as the main window's controls hold them and the
// configuration file stores them (StoredGlobalSettings, section "基本配置"),
// and as the engine reads them (GlobalSettings, typed). The one reader
// between the two is TypedGlobalSettings: the window and headless mode both
// go through it, so a setting means the same wherever it comes from.
#include <cstdint>
#include <functional>

#include "net/http_engine.h"
#include "platform/text.h"

namespace pm {

class ConfigStore;

// The settings as typed into the window and kept in the file.
struct StoredGlobalSettings {
  bool synchronousLoop = false;    // 单选框同步循环, key "同步循环"
  bool independent = true;         // 单选框先后独立, key "先后独立"
  Text loopInterval = "0.01";      // 编辑框循环间隔, key "循环间隔1", seconds
  Text sitesAtOnce = "5";          // 编辑框同时站点数, key "同时站点数"
  bool globalQuotaOn = false;      // 选择框全局更新数量, key "启用全局更新数量"
  Text globalQuota = "0";          // 编辑框全局更新数量, key "全局更新数量"
  std::int32_t accessMethod = 0;   // item index of 组合框访问方式, key "访问方式"
  bool shutdownWhenDone = false;   // 选择框完成关机, key as the control
  bool retryOnFailure = false;     // 选择框失败时重复尝试, key as the control
  Text importPath;                 // last file of the import dialog, key "导入路径"
  Text exportPath;                 // last file of the export dialog, key "导出路径"

  bool operator==(const StoredGlobalSettings&) const = default;
};

// What the run reads.
struct GlobalSettings {
  bool synchronousLoop = false;
  double loopIntervalSeconds = 0.01;  // between two synchronous rounds; 0 or more
  int sitesAtOnce = 5;                // sites publishing at once in the independent mode; 1 or more
  bool globalQuotaOn = false;
  int globalQuota = 0;  // articles per site while globalQuotaOn
  AccessMethod accessMethod = AccessMethod::Direct;
  bool shutdownWhenDone = false;
  bool retryOnFailure = false;
};

// Where a run takes its settings from, asked on the window's thread whenever
// it reads one (the operator may change some while a run goes).
using SettingsSource = std::function<GlobalSettings()>;

// The one reader: texts read leniently (leading blanks, a sign, digits; what
// follows is ignored, no number gives 0); fewer than one site at once would
// never leave room for a site, so it reads as one; an interval that is no
// number, or negative, reads as none. The interval is read in double
// precision: "0.01" in single precision gives 9 ms, not 10.
GlobalSettings TypedGlobalSettings(const StoredGlobalSettings& stored);

// A number whose typed value is out of its range (config/value_bounds.h)
// becomes the default text, so the window shows what a run would read;
// `warn` (may be empty) hears one line per value that fell back.
void BoundStoredGlobalSettings(StoredGlobalSettings& stored, const std::function<void(const Text&)>& warn = {});

// The settings stored in "基本配置" of `store`, their numbers brought into
// range (BoundStoredGlobalSettings, telling `warn`); a key that is missing
// keeps its value from `defaults`.
StoredGlobalSettings LoadGlobalSettings(ConfigStore& store, const StoredGlobalSettings& defaults = {},
                                        const std::function<void(const Text&)>& warn = {});
// Writes every key of `settings` into "基本配置" (one file update when the
// caller has begun one).
void SaveGlobalSettings(ConfigStore& store, const StoredGlobalSettings& settings);

}  // namespace pm
