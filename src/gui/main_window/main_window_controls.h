/*
 * Ties C++ constants to the controls of one window by the names the form gives them. Each constant
 * is a compile-time ControlName tagged with Window, so other code hands it to the gui helpers to
 * find, read, set or enable a control without holding a widget pointer. The compiler cannot
 * compare a name with the form, so a control renamed in the form has to be renamed here as well.
 * kAll repeats the constants as one array, so a new control needs an entry in both places.
 */
#pragma once
// The main window's controls by name (form: main_window.ui), as its code and
// tests reach them.
#include "gui/control_name.h"
#include "platform/window_names.h"

namespace pm::gui::main {

// The tag that binds a control name to its window. It is a template argument, so a ControlName
// over another window's struct is a different type from Control.
struct Window {
  static constexpr const char* kName = ui::names::kMainWindow;
};
using Control = ControlName<Window>;

// The site list and its group.
inline constexpr Control kSiteList{"列表框"};
// Enabled or disabled as a whole by MainWindowSites::SetSiteGroupEnabled.
inline constexpr Control kSiteGroup{"分组框3"};
inline constexpr Control kEmptyListHint{"标签空列表提示"};
// The list's editing buttons.
inline constexpr Control kImport{"按钮导入"};
// ShowRunPhase disables each button from kImport to kClear while a run is Running or Stopping, so
// the operator cannot edit the list under it.
inline constexpr Control kExport{"按钮导出"};
inline constexpr Control kMoveUp{"按钮上移"};
inline constexpr Control kMoveDown{"按钮下移"};
inline constexpr Control kEnable{"按钮启用"};
inline constexpr Control kDisable{"按钮不启"};
inline constexpr Control kInvertEnabled{"按钮反启"};
inline constexpr Control kAdd{"按钮添加"};
inline constexpr Control kModify{"按钮修改"};
inline constexpr Control kDelete{"按钮删除"};
inline constexpr Control kClear{"按钮清空"};

// The site form: the site.
inline constexpr Control kDomain{"编辑框域名"};
// Joined with the domain into the row label "domain(user)", which ReadSiteForm keeps unique in the
// list.
inline constexpr Control kUser{"编辑框用户"};
inline constexpr Control kPassword{"编辑框密码"};
// Stored in the site as the item's index, not its text, so reordering the form's items would
// change what stored sites mean.
inline constexpr Control kEncoding{"组合框编码"};
inline constexpr Control kAdminDir{"编辑框后台"};
// Not independent of the domain box: when HttpsTypedIn gets an answer from the domain entry,
// ReadSiteForm sets this tick to match.
inline constexpr Control kHttps{"选择框https"};
// Keywords, tags, author, source, views.
inline constexpr Control kKeywordGroup{"按钮输入关键词组"};
// The suffix 1 marks the lower bound and 2 the upper, here as for tags, views, letters and
// intervals.
inline constexpr Control kKeywordCount1{"编辑框关键词数1"};
inline constexpr Control kKeywordCount2{"编辑框关键词数2"};
// The item's index decides what else is usable: 0 enables the group button and both counts, 1 only
// the counts, no selection none of them.
inline constexpr Control kKeywordMethod{"组合框关键词方式"};
// Carries data as well as clicks: the group's text lives in the button's tag, as it does for
// kKeywordGroup.
inline constexpr Control kTagGroup{"按钮输入标签组"};
inline constexpr Control kTagCount1{"编辑框标签数1"};
inline constexpr Control kTagCount2{"编辑框标签数2"};
inline constexpr Control kTagMethod{"组合框标签方式"};
inline constexpr Control kAuthors{"编辑框作者组"};
inline constexpr Control kSource{"编辑框来源"};
inline constexpr Control kViewCount1{"编辑框浏览数1"};
inline constexpr Control kViewCount2{"编辑框浏览数2"};
// Attributes.
inline constexpr Control kRemoteImages{"选择框远程图片本地化"};
inline constexpr Control kThumbnail{"选择框自动缩略图"};
// This box and those up to kSlide are disabled while kRandomAttributes is ticked. Only their
// enabling changes, not their ticks.
inline constexpr Control kRecommend{"选择框推荐"};
inline constexpr Control kHot{"选择框热点"};
inline constexpr Control kHeadline{"选择框头条"};
inline constexpr Control kFeatured{"选择框精选"};
inline constexpr Control kSlide{"选择框幻灯"};
inline constexpr Control kRandomAttributes{"选择框随机"};
// Article address.
inline constexpr Control kAddressDefault{"单选框默认地址"};
inline constexpr Control kAddressInitials{"单选框标题首拼"};
// ReadSiteForm tests this button first, then kAddressInitials. It does not read kAddressDefault,
// which is simply what remains when neither is ticked.
inline constexpr Control kAddressLetters{"单选框随机字母"};
// Usable only while kAddressLetters is both ticked and enabled, as is kLetterCount2.
inline constexpr Control kLetterCount1{"编辑框字母数1"};
inline constexpr Control kLetterCount2{"编辑框字母数2"};
// Article files.
inline constexpr Control kArticleDir{"编辑框文章目录"};
inline constexpr Control kFileEncoding{"组合框文件编码"};
inline constexpr Control kFileFilter{"编辑框文件过滤"};
inline constexpr Control kQuantity{"编辑框更新数量"};
// Read as a float, unlike the integer counts and kQuantity, so an interval may have a fraction.
inline constexpr Control kInterval1{"编辑框更新间隔1"};
inline constexpr Control kInterval2{"编辑框更新间隔2"};
// This box and the four after it each map to one SiteConfig flag through kFileBoxes in
// site_form.cpp.
inline constexpr Control kDeleteFiles{"选择框删除已更新文章"};
inline constexpr Control kFirstLineTitle{"选择框首行标题"};
inline constexpr Control kParagraphTags{"选择框段落标签"};
inline constexpr Control kSkipPublished{"选择框跳过已发布文章"};
inline constexpr Control kCheckAfterPost{"选择框发布后核对"};
// Categories.
inline constexpr Control kCategoryTree{"树型框"};
// Locked during a run together with the list's buttons. The tree itself is not among the locked
// controls.
inline constexpr Control kReadCategories{"按钮读取分类列表"};
inline constexpr Control kTickAllCategories{"按钮全选"};
inline constexpr Control kTickNoCategories{"按钮不选"};
inline constexpr Control kInvertCategoryTicks{"按钮反选"};

// The global settings.
inline constexpr Control kSynchronousLoop{"单选框同步循环"};
// Locked during a run with kSynchronousLoop, so the loop mode cannot be switched halfway.
inline constexpr Control kIndependentLoop{"单选框先后独立"};
inline constexpr Control kLoopInterval{"编辑框循环间隔"};
inline constexpr Control kSitesAtOnce{"编辑框同时站点数"};
// Gates kQuota: the number can be edited only while this is ticked.
inline constexpr Control kQuotaOn{"选择框全局更新数量"};
inline constexpr Control kQuota{"编辑框全局更新数量"};
inline constexpr Control kAccessMethod{"组合框访问方式"};
inline constexpr Control kShutdownWhenDone{"选择框完成关机"};
inline constexpr Control kRetryFailures{"选择框失败时重复尝试"};
inline constexpr Control kSaveAll{"链接全局保存"};

// The run.
inline constexpr Control kStart{"按钮开始更新"};
// Visible only in the phases Running and Stopping. Selecting another row during a run enables or
// disables it by whether that row's site is running.
inline constexpr Control kStopSelected{"按钮停止更新"};
// Its caption doubles as state: the run view compares it with "关闭日志" to decide whether the log has
// to be closed.
inline constexpr Control kViewLog{"按钮查看日志"};
inline constexpr Control kPreview{"按钮预览发布"};

// Every control above: the window's inventory test checks that the form has each.
inline constexpr Control kAll[] = {kSiteList,
                                   kSiteGroup,
                                   kEmptyListHint,
                                   kImport,
                                   kExport,
                                   kMoveUp,
                                   kMoveDown,
                                   kEnable,
                                   kDisable,
                                   kInvertEnabled,
                                   kAdd,
                                   kModify,
                                   kDelete,
                                   kClear,
                                   kDomain,
                                   kUser,
                                   kPassword,
                                   kEncoding,
                                   kAdminDir,
                                   kHttps,
                                   kKeywordGroup,
                                   kKeywordCount1,
                                   kKeywordCount2,
                                   kKeywordMethod,
                                   kTagGroup,
                                   kTagCount1,
                                   kTagCount2,
                                   kTagMethod,
                                   kAuthors,
                                   kSource,
                                   kViewCount1,
                                   kViewCount2,
                                   kRemoteImages,
                                   kThumbnail,
                                   kRecommend,
                                   kHot,
                                   kHeadline,
                                   kFeatured,
                                   kSlide,
                                   kRandomAttributes,
                                   kAddressDefault,
                                   kAddressInitials,
                                   kAddressLetters,
                                   kLetterCount1,
                                   kLetterCount2,
                                   kArticleDir,
                                   kFileEncoding,
                                   kFileFilter,
                                   kQuantity,
                                   kInterval1,
                                   kInterval2,
                                   kDeleteFiles,
                                   kFirstLineTitle,
                                   kParagraphTags,
                                   kSkipPublished,
                                   kCheckAfterPost,
                                   kCategoryTree,
                                   kReadCategories,
                                   kTickAllCategories,
                                   kTickNoCategories,
                                   kInvertCategoryTicks,
                                   kSynchronousLoop,
                                   kIndependentLoop,
                                   kLoopInterval,
                                   kSitesAtOnce,
                                   kQuotaOn,
                                   kQuota,
                                   kAccessMethod,
                                   kShutdownWhenDone,
                                   kRetryFailures,
                                   kSaveAll,
                                   kStart,
                                   kStopSelected,
                                   kViewLog,
                                   kPreview};

}  // namespace pm::gui::main
