#include "gui/main_window/site_transfer.h"

#include "config/config_store.h"
#include "config/password_seal.h"
#include "gui/main_window/site_list_store.h"
#include "platform/toolkit.h"

namespace pm {

const Text& SiteFileFilter() {
  static const Text filter = Gb("配置文件|*.ini|全部文件|*.*");
  return filter;
}

void ExportSites() {
  auto& ui = ui::Ui();
  const Text path = ui.Ask().SaveFile(Gb("将站点配置文件导出"), SiteFileFilter(), "ini", ExportDialogPath());
  if (path.empty()) return;
  ExportDialogPath() = path;
  ConfigStore store;
  // Plain passwords: the file is meant for another installation.
  const bool written = store.Open(path) && SaveSiteList(store, SiteList::Main(), nullptr);
  store.Close();
  if (!written) {
    // Telling the operator it worked would lose the sites they meant to keep.
    ui.MessageBox(Gb("导出站点配置失败，无法写入文件：") + path);
    return;
  }
  ui.MessageBox(Gb("导出站点配置成功：") + path + Gb("\r\n\r\n下次你可以重新导入进来！"));
}

void ImportSites() {
  auto& ui = ui::Ui();
  const Text path = ui.Ask().OpenFile(Gb("将站点配置文件导入"), SiteFileFilter(), ImportDialogPath());
  if (path.empty()) return;
  ImportDialogPath() = path;
  ConfigStore store;
  store.Open(path);  // a file that cannot be locked is still read
  LoadSiteList(store, SiteList::Main(), &PasswordSeal::ForUser());
  store.Close();
}

}  // namespace pm
