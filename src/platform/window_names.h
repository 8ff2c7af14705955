#pragma once
// The names (objectName, UTF-8 here) by which the facade finds the program's
// windows. Convert with Gb() before passing them to the facade.
namespace pm::ui::names {

inline constexpr const char* kMainWindow = "主窗口";
inline constexpr const char* kLogWindow = "日志窗口";
inline constexpr const char* kShutdownWindow = "关机窗口";
inline constexpr const char* kBatchWindow = "批处理工具窗口";
inline constexpr const char* kSchedulerWindow = "计划任务窗口";
inline constexpr const char* kTextListDialog = "文本列表窗口";
inline constexpr const char* kPinyinWindow = "拼音转换窗口";
inline constexpr const char* kRandomTextWindow = "随机文本窗口";

}  // namespace pm::ui::names
