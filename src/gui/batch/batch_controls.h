#pragma once
// The batch tool window's controls by name (form: batch_tool_window.ui).
#include "batch/batch_tool_view.h"
#include "gui/control_name.h"
#include "platform/window_names.h"

namespace pm::gui::batch {

struct Window {
  static constexpr const char* kName = ui::names::kBatchWindow;
};
using Control = ControlName<Window>;

// Scope.
inline constexpr Control kScopeSelected{"单选框选定"};
inline constexpr Control kScopeTicked{"单选框勾选"};
inline constexpr Control kScopeAll{"单选框全部"};
// Deleting and creating.
inline constexpr Control kDeleteArticles{"按钮删除文章"};
inline constexpr Control kArticleFrom{"编辑框起始ID"};
inline constexpr Control kArticleTo{"编辑框终止ID"};
inline constexpr Control kDeleteCategories{"按钮删除分类"};
inline constexpr Control kCategoryFrom{"编辑框起始ID1"};
inline constexpr Control kCategoryTo{"编辑框终止ID1"};
inline constexpr Control kCreateCategories{"按钮创建分类"};
inline constexpr Control kCategoryType{"组合框分类类型"};
inline constexpr Control kParentId{"编辑框父类ID"};
inline constexpr Control kCategoryMode{"组合框分类方式"};
inline constexpr Control kFewestCategories{"编辑框分类数1"};
inline constexpr Control kMostCategories{"编辑框分类数2"};
inline constexpr Control kCategoryList{"编辑框分类列表"};  // hidden: the last typed list
// Importing and reading.
inline constexpr Control kImportSites{"按钮批量导入"};
inline constexpr Control kReadCategoryList{"选择框读取分类列表"};
inline constexpr Control kSelectAllCategories{"选择框全选分类列表"};
inline constexpr Control kReadCategoryLists{"按钮批量读取"};
inline constexpr Control kSkipReadSites{"选择框跳过已读站点"};
inline constexpr Control kSiteList{"编辑框站点列表"};  // hidden: the last typed site list
inline constexpr Control kCheckSites{"按钮检测站点"};
// Tools.
inline constexpr Control kPinyinTool{"按钮汉字拼音转换器"};
inline constexpr Control kRandomTextTool{"按钮随机文本生成器"};

// The button of each operation.
inline constexpr Control ButtonOf(BatchButton button) {
  constexpr Control buttons[] = {kDeleteArticles, kDeleteCategories, kCreateCategories, kImportSites,
                                 kReadCategoryLists};
  return buttons[static_cast<int>(button)];
}

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {
    kScopeSelected, kScopeTicked,      kScopeAll,         kDeleteArticles,      kArticleFrom,
    kArticleTo,     kDeleteCategories, kCategoryFrom,     kCategoryTo,          kCreateCategories,
    kCategoryType,  kParentId,         kCategoryMode,     kFewestCategories,    kMostCategories,
    kCategoryList,  kImportSites,      kReadCategoryList, kSelectAllCategories, kReadCategoryLists,
    kSkipReadSites, kSiteList,         kCheckSites,       kPinyinTool,          kRandomTextTool};

}  // namespace pm::gui::batch
