#include "gui/main_window/global_settings_form.h"

#include "config/site_config.h"
#include "gui/main_window/site_transfer.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

struct Controls {
  Text window = Gb(ui::names::kMainWindow);
  Text synchronous = Gb("单选框同步循环"), independent = Gb("单选框先后独立"), interval = Gb("编辑框循环间隔"),
       sitesAtOnce = Gb("编辑框同时站点数"), quotaOn = Gb("选择框全局更新数量"), quota = Gb("编辑框全局更新数量"),
       access = Gb("组合框访问方式"), shutdown = Gb("选择框完成关机"), retry = Gb("选择框失败时重复尝试");
};
const Controls& C() {
  static const Controls controls;
  return controls;
}

}  // namespace

StoredGlobalSettings GlobalSettingsInWindow() {
  StoredGlobalSettings s;
  ui::Ui().RunOnWindowThread([&s] {
    auto& ui = ui::Ui();
    const Controls& c = C();
    s.synchronousLoop = ui.GetChecked(c.window, c.synchronous);
    s.independent = ui.GetChecked(c.window, c.independent);
    s.loopInterval = ui.GetText(c.window, c.interval);
    s.sitesAtOnce = ui.GetText(c.window, c.sitesAtOnce);
    s.globalQuotaOn = ui.GetChecked(c.window, c.quotaOn);
    s.globalQuota = ui.GetText(c.window, c.quota);
    s.accessMethod = ui.GetCurrentIndex(c.window, c.access);
    s.shutdownWhenDone = ui.GetChecked(c.window, c.shutdown);
    s.retryOnFailure = ui.GetChecked(c.window, c.retry);
    s.importPath = ImportDialogPath();
    s.exportPath = ExportDialogPath();
  });
  return s;
}

void ShowGlobalSettings(const StoredGlobalSettings& s) {
  auto& ui = ui::Ui();
  const Controls& c = C();
  ui.SetChecked(c.window, c.synchronous, s.synchronousLoop);
  ui.SetText(c.window, c.interval, s.loopInterval);
  ui.SetChecked(c.window, c.independent, s.independent);
  ui.SetText(c.window, c.sitesAtOnce, s.sitesAtOnce);
  ui.SetChecked(c.window, c.quotaOn, s.globalQuotaOn);
  ui.SetText(c.window, c.quota, s.globalQuota);
  ui.SetCurrentIndex(c.window, c.access, s.accessMethod);
  ui.SetEnabled(c.window, c.quota, s.globalQuotaOn);
  ui.SetChecked(c.window, c.shutdown, s.shutdownWhenDone);
  ui.SetChecked(c.window, c.retry, s.retryOnFailure);
  ImportDialogPath() = s.importPath;
  ExportDialogPath() = s.exportPath;
}

GlobalSettings WindowGlobalSettings() { return TypedGlobalSettings(GlobalSettingsInWindow()); }

AccessMethod WindowAccessMethod() {
  const Controls& c = C();
  return AccessMethodFromIndex(ui::Ui().GetCurrentIndex(c.window, c.access));
}

}  // namespace pm
