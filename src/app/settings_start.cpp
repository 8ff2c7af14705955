#include "app/settings_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"

namespace pm {
namespace {

const Text& Title() {
  static const Text title = Gb("Tovrik·Pressmill");
  return title;
}

Text SystemReason() { return Text(std::strerror(errno)); }

// A folder of its own in the program folder, named after the time; false
// (with errno) when none could be made.
bool MakeAsideFolder(const Text& programDir, Text& folder) {
  const LocalTime now = LocalNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  const Text base = fs::JoinPath(programDir, Gb("配置备份-无法读取-") + stamp);
  for (int n = 1; n < 100; ++n) {
    folder = n == 1 ? base : base + "-" + std::to_string(n);
    if (::mkdir(fs::NativePath(folder).c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Moves the settings file and its trees (inibin/) into a new folder beside
// them. Either both moved or neither; false with the reason otherwise.
bool KeepAside(const Text& programDir, Text& folder, Text& reason) {
  if (!MakeAsideFolder(programDir, folder)) {
    reason = SystemReason();
    return false;
  }
  const Text file = MainConfigPath(programDir);
  const Text trees = fs::JoinPath(programDir, "inibin");
  if (!fs::RenameFile(file, fs::JoinPath(folder, MainConfigFileName()))) {
    reason = SystemReason();
    ::rmdir(fs::NativePath(folder).c_str());
    return false;
  }
  if (fs::Exists(trees) && !fs::RenameFile(trees, fs::JoinPath(folder, "inibin"))) {
    reason = SystemReason();
    fs::RenameFile(fs::JoinPath(folder, MainConfigFileName()), file);
    ::rmdir(fs::NativePath(folder).c_str());
    return false;
  }
  return true;
}

void AskAboutUnreadableFile(ConfigStore& store, const Text& programDir) {
  const Text path = MainConfigPath(programDir);
  const Text told = Gb("配置文件无法读取：") + path + Gb("\r\n原因：") + store.LastError();
  const ui::Answer answer = ui::Ui().MessageBox(
      told + Gb("\r\n\r\n确定：把这个文件连同它的 inibin 文件夹移到程序目录里的一个新文件夹"
                "“配置备份-无法读取-日期-时间”中（不删除任何东西），以默认设置重新开始，"
                "之后的设置保存到新的配置文件。"
                "\r\n取消：保持原样，本次以默认设置启动，不保存任何设置；"
                "请检查它的权限或所在磁盘后重新启动本软件。"),
      Title(), ui::Buttons::OkCancelDefaultCancel, true);
  if (answer != ui::Answer::Ok) return;
  Text folder, reason;
  if (!KeepAside(programDir, folder, reason)) {
    ui::Ui().MessageBox(Gb("无法把配置文件移开：") + reason + Gb("\r\n\r\n这个文件保持原样，本次不保存任何设置。"),
                        Title(), ui::Buttons::Ok, true);
    return;
  }
  if (!store.Open(path)) {
    ui::Ui().MessageBox(Gb("原来的配置文件已移到：") + folder + Gb("\r\n但新的配置文件无法建立：") + path +
                            Gb("\r\n原因：") + store.LastError() + Gb("\r\n\r\n本次不保存任何设置。"),
                        Title(), ui::Buttons::Ok, true);
    return;
  }
  ui::Ui().MessageBox(Gb("原来的配置文件已移到：") + folder + Gb("\r\n现在以默认设置开始，设置保存到新的配置文件：") + path,
                      Title(), ui::Buttons::Ok, false);
}

}  // namespace

SettingsStart OpenSettingsAtStart(ConfigStore& store, const Text& programDir) {
  const Text path = MainConfigPath(programDir);
  if (store.Open(path)) return SettingsStart::Opened;
  if (store.HeldElsewhere()) {
    // No window answered: a headless run (--run, a timer) holds the folder.
    ui::Ui().MessageBox(Gb("程序目录 ") + programDir +
                            Gb(" 正被另一个 Tovrik·Pressmill 使用（多半是无窗口的定时更新 --run）。\r\n\r\n"
                               "请等它结束后再启动本软件；两个同时运行会互相覆盖设置、重复发布。"),
                        Title(), ui::Buttons::Ok, true);
    return SettingsStart::Held;
  }
  if (store.Unreadable()) {
    AskAboutUnreadableFile(store, programDir);
    return SettingsStart::Opened;
  }
  // Read, but it cannot be written (a read-only folder or disk, no room for
  // the lock file): the settings load, no change is kept.
  ui::Ui().MessageBox(Gb("配置文件无法写入：") + path + Gb("\r\n原因：") + store.LastError() +
                          Gb("\r\n\r\n设置已照常读入，但本次的修改都不会被保存。"
                             "请检查程序目录的权限或所在磁盘后重新启动本软件。"),
                      Title(), ui::Buttons::Ok, true);
  return SettingsStart::Opened;
}

}  // namespace pm
