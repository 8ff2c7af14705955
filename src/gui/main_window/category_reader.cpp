#include "gui/main_window/category_reader.h"

#include <atomic>
#include <set>

#include "config/category_tree_data.h"
#include "gui/main_window/category_tree.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/site_form.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "twcms/category_list.h"

namespace pm {
namespace {

// Set by a press during a reading, cleared when one starts.
std::atomic<bool> categoryReadStopFlag{false};

// True from a reading's start until its button shows the idle caption again.
bool reading = false;

}  // namespace

bool ReadCategoryListUsing(bool silent, const Text& programDir, const std::function<AdminSession()>& sessionFromForm) {
  using gui::main::kCategoryTree, gui::main::kReadCategories;
  static const Text kIdle = Gb("读取分类列表");
  auto& ui = ui::Ui();
  const Text& window = gui::WindowName<gui::main::Window>();
  const Text tree = kCategoryTree.Gb();
  if (reading) {
    // A click while reading asks the reading to stop.
    gui::SetText(kReadCategories, Gb("正在停止.."));
    categoryReadStopFlag = true;
    return false;
  }
  reading = true;
  categoryReadStopFlag = false;
  gui::SetText(kReadCategories, Gb("正在读取分类列表.."));

  AdminSession session = sessionFromForm();
  const CategoryListResult read = ReadSiteCategories(session, programDir, [] {
    ProcessPendingEvents();
    return !categoryReadStopFlag;
  });

  if (!read.loggedIn) {
    const LoginFailure& why = read.loginFailure;
    if (!silent && why.kind == LoginFailure::Kind::NoAnswer) {
      // No page came back: nothing was saved, the cause is all there is.
      ui.MessageBox(Gb("登录失败：") + why.message + Gb("\r\n\r\n请检查域名、“使用 HTTPS 发布”和网络是否正确"));
    } else if (!silent && why.kind != LoginFailure::Kind::Stopped) {
      const Text said = why.message.empty() ? Text() : Gb("网站显示：") + why.message + "\r\n\r\n";
      ui.MessageBox(said + Gb("登录失败，请检查是否正确填写了域名、用户名和密码，检查是否已关闭后台验证码\r\n\r\n"
                              "失败记录已保存到软件目录下的【登录失败.htm】中，请将它发送给Tovrik分析"));
    }
  } else if (read.pageRead) {
    // Ticks and selection as they are now: the operator may have changed
    // them while the page was on its way.
    std::set<int> ticked;
    for (const ui::TreeItem& item : ui.TreeItems(window, tree))
      if (item.check == 1) ticked.insert(item.value);
    const int selected = ui.TreeSelectedItem(window, tree);
    ui.SetTreeItems(window, tree, CategoryTreeItems(read.entries, ticked));
    ui.SetTreeSelectedItem(window, tree, selected);
  } else if (!read.stopped && !silent) {
    ui.MessageBox(Gb("没有读到分类页面（网站没有回应或返回了错误页面），分类列表保持不变"));
  }
  // Stopped before the page arrived: nothing read, the tree stays.

  if (!silent && read.loggedIn && read.pageRead) {
    gui::SetText(kReadCategories, Gb("读取完成"));
    SleepMs(1000, nullptr, /*processEvents=*/true);
  }
  gui::SetText(kReadCategories, kIdle);
  reading = false;
  return read.loggedIn && read.pageRead && !read.stopped;
}

bool ReadCategoryList(bool silent, const Text& programDir) {
  return ReadCategoryListUsing(silent, programDir, [] { return SessionFromSiteForm(); });
}

}  // namespace pm
