#include "config/site_config.h"

#include "config/config_store.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"
#include "twcms/admin_session.h"

namespace pm {

Text SiteLabel(const SiteConfig& site) { return site.domain + "(" + site.userName + ")"; }

AdminSession SessionOf(const SiteRecord& record) {
  AdminSession session;
  const SiteConfig& site = record.config;
  session.domain = site.domain;
  session.adminDir = site.adminDirectory;
  session.useHttps = site.useHttps;
  session.siteEncoding = site.siteEncoding;
  session.userName = site.userName;
  session.password = site.password;
  session.engine = record.engine;
  return session;
}

SiteList& SiteList::Main() {
  static SiteList list;
  return list;
}

void SiteList::Append(SiteRecord record) {
  records_.push_back(std::move(record));
  ++revision_;
}

void SiteList::Append(const SiteConfig& site) { Append(SiteRecord{site, HttpEngine(), nullptr}); }

void SiteList::Replace(int n, const SiteConfig& site) { At(n) = SiteRecord{site, HttpEngine(), nullptr}; }

void SiteList::Remove(int n) {
  records_.erase(records_.begin() + (n - 1));
  ++revision_;
}

void SiteList::Clear() {
  records_.clear();
  ++revision_;
}

void SiteList::Swap(int a, int b) {
  std::swap(At(a), At(b));
  ++revision_;
}

Text& ImportDialogPath() {
  static Text path;
  return path;
}

Text& ExportDialogPath() {
  static Text path;
  return path;
}

GlobalSettings ReadGlobalSettings() {
  GlobalSettings g;
  ui::Ui().RunOnWindowThread([&g] {
    auto& ui = ui::Ui();
    static const Text w = Gb(ui::names::kMainWindow);
    g.synchronousLoop = ui.GetChecked(w, Gb("单选框同步循环"));
    g.independent = ui.GetChecked(w, Gb("单选框先后独立"));
    g.loopInterval = ui.GetText(w, Gb("编辑框循环间隔"));
    g.sitesAtOnce = ui.GetText(w, Gb("编辑框同时站点数"));
    g.globalQuotaOn = ui.GetChecked(w, Gb("选择框全局更新数量"));
    g.globalQuota = ui.GetText(w, Gb("编辑框全局更新数量"));
    g.accessMethod = ui.GetCurrentIndex(w, Gb("组合框访问方式"));
    g.shutdownWhenDone = ui.GetChecked(w, Gb("选择框完成关机"));
    g.retryOnFailure = ui.GetChecked(w, Gb("选择框失败时重复尝试"));
    g.importPath = ImportDialogPath();
    g.exportPath = ExportDialogPath();
    g.autoStartSchedule = ConfigStore::Main().ReadRaw(Gb("基本配置"), Gb("自动开启计划任务"), Text()) == Gb("真");
  });
  return g;
}

}  // namespace pm
