/*
 * Moves the run-wide settings between the configuration store, the texts the window holds and the
 * typed values a run reads. Loading selects the section, reads each key with its default and then
 * brings the numbers into range; saving writes the same keys back. ReadTyped is the one conversion
 * behind both the typed result and the range check, so a text is judged by the value a run would
 * get from it.
 */
#include "config/global_settings.h"

#include "config/value_bounds.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "config/config_store.h"
#include "platform/gbtext.h"
#include "text/text_numbers.h"

namespace pm {
namespace {

// These names are part of the file format: after a change to one, loading no longer finds the
// value already stored and takes the default.
struct Keys {
  Text section = Gb("基本配置");
  Text synchronous = Gb("同步循环"), interval = Gb("循环间隔1"), independent = Gb("先后独立"),
       sitesAtOnce = Gb("同时站点数"), quotaOn = Gb("启用全局更新数量"), quota = Gb("全局更新数量"),
       access = Gb("访问方式"), shutdown = Gb("选择框完成关机"), retry = Gb("选择框失败时重复尝试"),
       importPath = Gb("导入路径"), exportPath = Gb("导出路径");
};
const Keys& K() {
  static const Keys keys;
  return keys;
}

// The number ends at the first character that does not fit, whatever the locale: "0.5s" gives 0.5,
// but "0,5" gives 0.
double Seconds(const Text& text) {
  const Text trimmed = Trim(text);
  double value = 0;
  const char* begin = trimmed.data();
  // from_chars accepts a minus sign but no plus sign, so "+2" would otherwise read as 0.
  if (!trimmed.empty() && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, trimmed.data() + trimmed.size(), value);
  // Covers overflow such as "1e400" and also "inf" and "nan", which from_chars accepts as numbers.
  if (result.ec != std::errc() || !std::isfinite(value) || value < 0) return 0;
  return value;
}

// Casting a double outside the target's range is undefined, so the ends are clamped first: 3e9
// gives 2147483647. NaN fails both comparisons and needs its own test.
std::int32_t ToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

namespace {

// The typed values before they are brought into their ranges.
GlobalSettings ReadTyped(const StoredGlobalSettings& stored) {
  GlobalSettings g;
  g.synchronousLoop = stored.synchronousLoop;
  g.loopIntervalSeconds = Seconds(stored.loopInterval);
  // A text "0" counts as 1 from here on, so the range check compares 1, not 0.
  g.sitesAtOnce = std::max(1, IntegerOf(Trim(stored.sitesAtOnce)));
  g.globalQuotaOn = stored.globalQuotaOn;
  g.globalQuota = IntegerOf(stored.globalQuota);
  g.accessMethod = AccessMethodFromIndex(stored.accessMethod);
  g.shutdownWhenDone = stored.shutdownWhenDone;
  g.retryOnFailure = stored.retryOnFailure;
  return g;
}

}  // namespace

GlobalSettings TypedGlobalSettings(const StoredGlobalSettings& stored) {
  GlobalSettings g = ReadTyped(stored);
  BoundGlobalSettings(g);
  return g;
}

// Finds the values that fell back by comparing the typed settings before and after bounding. Only
// their texts are replaced; the others keep the spelling the operator typed.
void BoundStoredGlobalSettings(StoredGlobalSettings& stored, const std::function<void(const Text&)>& warn) {
  static const StoredGlobalSettings kDefaults;
  const GlobalSettings read = ReadTyped(stored);
  GlobalSettings bounded = read;
  BoundGlobalSettings(bounded, warn);
  // A bound falls back to the typed default, which is what these texts read as.
  if (bounded.loopIntervalSeconds != read.loopIntervalSeconds) stored.loopInterval = kDefaults.loopInterval;
  if (bounded.sitesAtOnce != read.sitesAtOnce) stored.sitesAtOnce = kDefaults.sitesAtOnce;
  if (bounded.globalQuota != read.globalQuota) stored.globalQuota = kDefaults.globalQuota;
}

StoredGlobalSettings LoadGlobalSettings(ConfigStore& store, const StoredGlobalSettings& defaults,
                                        const std::function<void(const Text&)>& warn) {
  const Keys& k = K();
  StoredGlobalSettings s;
  // The typed reads below use the store's current section, which stays set to this one afterwards.
  store.SetSection(k.section);
  s.synchronousLoop = store.ReadBool(k.synchronous, defaults.synchronousLoop);
  s.loopInterval = store.ReadText(k.interval, defaults.loopInterval);
  s.independent = store.ReadBool(k.independent, defaults.independent);
  s.sitesAtOnce = store.ReadText(k.sitesAtOnce, defaults.sitesAtOnce);
  s.globalQuotaOn = store.ReadBool(k.quotaOn, defaults.globalQuotaOn);
  s.globalQuota = store.ReadText(k.quota, defaults.globalQuota);
  s.accessMethod = ToInt32(store.ReadNumber(k.access, defaults.accessMethod));
  s.shutdownWhenDone = store.ReadBool(k.shutdown, defaults.shutdownWhenDone);
  s.retryOnFailure = store.ReadBool(k.retry, defaults.retryOnFailure);
  s.importPath = store.ReadText(k.importPath, defaults.importPath);
  s.exportPath = store.ReadText(k.exportPath, defaults.exportPath);
  // Runs last so that numbers taken from `defaults` are bounded as well.
  BoundStoredGlobalSettings(s, warn);
  return s;
}

// Inside a caller's batch the eleven writes reach the file together. Without one, each write that
// changes something replaces the file by itself.
void SaveGlobalSettings(ConfigStore& store, const StoredGlobalSettings& s) {
  const Keys& k = K();
  store.SetSection(k.section);
  store.WriteBool(k.synchronous, s.synchronousLoop);
  store.WriteText(k.interval, s.loopInterval);
  store.WriteBool(k.independent, s.independent);
  store.WriteText(k.sitesAtOnce, s.sitesAtOnce);
  store.WriteBool(k.quotaOn, s.globalQuotaOn);
  store.WriteText(k.quota, s.globalQuota);
  store.WriteNumber(k.access, s.accessMethod);
  store.WriteBool(k.shutdown, s.shutdownWhenDone);
  store.WriteBool(k.retry, s.retryOnFailure);
  store.WriteText(k.importPath, s.importPath);
  store.WriteText(k.exportPath, s.exportPath);
}

}  // namespace pm
