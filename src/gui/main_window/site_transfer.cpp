#include "gui/main_window/site_transfer.h"

#include <sys/stat.h>

#include "config/config_store.h"
#include "config/password_seal.h"
#include "gui/main_window/site_list_store.h"
#include "platform/filesystem.h"
#include "platform/qt/toolkit.h"

namespace pm {

Text& ImportDialogPath() {
  static Text path;
  return path;
}

Text& ExportDialogPath() {
  static Text path;
  return path;
}

const Text& SiteFileFilter() {
  static const Text filter = Gb("配置文件|*.ini|全部文件|*.*");
  return filter;
}

namespace {

// True when `path` names a file in the folder of the main configuration
// file: its "inibin" folder would then be the program's own.
bool InProgramFolder(const Text& path) {
  const Text& mainPath = ConfigStore::Main().Path();
  if (mainPath.empty()) return false;
  auto folderOf = [](const Text& p) {
    const std::size_t slash = p.find_last_of("/\\");
    return slash == Text::npos ? Text(".") : p.substr(0, slash == 0 ? 1 : slash);
  };
  struct stat chosen {}, program {};
  return ::stat(fs::NativePath(folderOf(path)).c_str(), &chosen) == 0 &&
         ::stat(fs::NativePath(folderOf(mainPath)).c_str(), &program) == 0 && chosen.st_dev == program.st_dev &&
         chosen.st_ino == program.st_ino;
}

}  // namespace

void ExportSites() {
  auto& ui = ui::Ui();
  const Text path = ui.Ask().SaveFile(Gb("将站点配置文件导出"), SiteFileFilter(), "ini", ExportDialogPath());
  if (path.empty()) return;
  ExportDialogPath() = path;
  if (InProgramFolder(path)) {
    // Its trees would land on the program's own side files, as other sites'.
    ui.MessageBox(Gb("不能导出到程序所在的文件夹（那里的 inibin 文件夹保存着本软件自己的分类列表）：") + path +
                      Gb("\r\n\r\n请选择其他文件夹。"),
                  Text(), ui::Buttons::Ok, true);
    return;
  }
  ConfigStore store;
  // Plain passwords: the file is meant for another installation.
  TextList withoutPassword;
  const bool opened = store.Open(path);
  const bool written = opened && SaveSiteList(store, SiteList::Main(), nullptr, &withoutPassword);
  const Text reason = store.LastError();
  store.Close();
  if (!written) {
    // Telling the operator it worked would lose the sites they meant to keep.
    ui.MessageBox(Gb("导出站点配置失败，无法写入文件：") + path + (reason.empty() ? Text() : Gb("\r\n原因：") + reason),
                  Text(), ui::Buttons::Ok, true);
    return;
  }
  Text message = Gb("导出站点配置成功：") + path +
                 Gb("\r\n\r\n注意：这个文件里的站点密码是明文，请妥善保管，不要发给别人。"
                    "\r\n各站点的分类列表保存在它旁边的 inibin 文件夹里，复制或移动时请连同该文件夹一起。");
  if (!withoutPassword.empty())
    message += Gb("\r\n\r\n以下站点的密码无法解密，导出文件中没有它们的密码：") + NameSites(withoutPassword);
  ui.MessageBox(message + Gb("\r\n\r\n下次你可以重新导入进来！"));
}

void ImportSites() {
  auto& ui = ui::Ui();
  const Text path = ui.Ask().OpenFile(Gb("将站点配置文件导入"), SiteFileFilter(), ImportDialogPath());
  if (path.empty()) return;
  ImportDialogPath() = path;
  ConfigStore store;
  store.Open(path);  // a file that cannot be locked is still read
  const int before = SiteList::Main().Count();
  int skipped = 0;
  LoadSiteList(store, SiteList::Main(), &PasswordSeal::ForUser(), &skipped);
  store.Close();
  const int added = SiteList::Main().Count() - before;
  const bool saved = added == 0 || SaveSiteListAfterEdit();
  Text message = Gb("导入完成：导入了 ") + std::to_string(added) + Gb(" 个站点");
  if (skipped > 0)
    message += Gb("，跳过 ") + std::to_string(skipped) + Gb(" 个已在列表中的站点（域名、后台和用户都相同）");
  message += Gb("，现在总共有 ") + std::to_string(SiteList::Main().Count()) + Gb(" 个站点");
  if (const Text outOfRange = OutOfRangeWarning(); !outOfRange.empty()) message += "\r\n\r\n" + outOfRange;
  if (!saved) message += Gb("\r\n\r\n但站点列表未能保存：") + SaveProblem();
  ui.MessageBox(message, Text(), ui::Buttons::Ok, !saved);
}

}  // namespace pm
