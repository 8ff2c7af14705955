#pragma once
// The controls by name of the shared windows in gui/: the log window
// (log_window.ui) and the shutdown countdown (shutdown_window.ui; the timer
// is made by the window).
#include "gui/control_name.h"
#include "platform/window_names.h"

namespace pm::gui::log {

struct Window {
  static constexpr const char* kName = ui::names::kLogWindow;
};
using Control = ControlName<Window>;

inline constexpr Control kSearch{"编辑框搜索日志"};
inline constexpr Control kFailuresOnly{"选择框只看失败"};
inline constexpr Control kRowCount{"标签日志行数"};
inline constexpr Control kRows{"列表框"};
inline constexpr Control kDetails{"编辑框日志详情"};
inline constexpr Control kLocateFile{"按钮定位日志"};

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {kSearch, kFailuresOnly, kRowCount, kRows, kDetails, kLocateFile};

}  // namespace pm::gui::log

namespace pm::gui::shutdown {

struct Window {
  static constexpr const char* kName = ui::names::kShutdownWindow;
};
using Control = ControlName<Window>;

inline constexpr Control kLine{"标签1"};
inline constexpr Control kStop{"按钮停止"};
inline constexpr Control kNow{"按钮立即"};
inline constexpr Control kTimer{"时钟1"};

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {kLine, kStop, kNow, kTimer};

}  // namespace pm::gui::shutdown
