#pragma once
// The scheduler window's controls by name (form: scheduler_window.ui; the
// timer is made by the window).
#include "gui/control_name.h"
#include "platform/window_names.h"

namespace pm::gui::scheduler {

struct Window {
  static constexpr const char* kName = ui::names::kSchedulerWindow;
};
using Control = ControlName<Window>;

inline constexpr Control kHelp{"按钮使用前必看"};
inline constexpr Control kPoints{"列表框计划列表"};
inline constexpr Control kReadClock{"按钮读当前时间"};
inline constexpr Control kTimeBox{"编辑框时间"};
inline constexpr Control kAdd{"按钮添加"};
inline constexpr Control kModify{"按钮修改"};
inline constexpr Control kDelete{"按钮删除"};
inline constexpr Control kClear{"按钮清空"};
inline constexpr Control kStart{"按钮开始任务"};
inline constexpr Control kAutoStart{"选择框开始任务"};
inline constexpr Control kNextRun{"标签下次更新"};
inline constexpr Control kTimer{"时钟计划任务"};

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {kHelp,   kPoints, kReadClock, kTimeBox,   kAdd,     kModify,
                                   kDelete, kClear,  kStart,     kAutoStart, kNextRun, kTimer};

}  // namespace pm::gui::scheduler
