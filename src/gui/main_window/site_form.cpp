#include "gui/main_window/site_form.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "platform/toolkit.h"
#include "text/text_numbers.h"

namespace pm {
namespace {

// Control names of the site form, converted once.
struct FormNames {
  Text domain = Gb("编辑框域名"), user = Gb("编辑框用户"), password = Gb("编辑框密码");
  Text encoding = Gb("组合框编码"), adminDir = Gb("编辑框后台"), https = Gb("选择框https");
  Text keywordButton = Gb("按钮输入关键词组"), keyword1 = Gb("编辑框关键词数1"), keyword2 = Gb("编辑框关键词数2"),
       keywordMethod = Gb("组合框关键词方式");
  Text tagButton = Gb("按钮输入标签组"), tag1 = Gb("编辑框标签数1"), tag2 = Gb("编辑框标签数2"),
       tagMethod = Gb("组合框标签方式");
  Text author = Gb("编辑框作者组"), source = Gb("编辑框来源"), view1 = Gb("编辑框浏览数1"), view2 = Gb("编辑框浏览数2");
  Text remoteImages = Gb("选择框远程图片本地化"), thumbnail = Gb("选择框自动缩略图");
  Text recommend = Gb("选择框推荐"), hot = Gb("选择框热点"), headline = Gb("选择框头条"), featured = Gb("选择框精选"),
       slide = Gb("选择框幻灯"), random = Gb("选择框随机");
  Text aliasDefault = Gb("单选框默认地址"), aliasInitials = Gb("单选框标题首拼"), aliasLetters = Gb("单选框随机字母"),
       letters1 = Gb("编辑框字母数1"), letters2 = Gb("编辑框字母数2");
  Text articleDir = Gb("编辑框文章目录"), fileEncoding = Gb("组合框文件编码"), filter = Gb("编辑框文件过滤"),
       quantity = Gb("编辑框更新数量"), interval1 = Gb("编辑框更新间隔1"), interval2 = Gb("编辑框更新间隔2");
  Text deleteFiles = Gb("选择框删除已更新文章"), firstLine = Gb("选择框首行标题"), paragraphs = Gb("选择框段落标签"),
       skipPublished = Gb("选择框跳过已发布文章"), checkAfterPost = Gb("选择框发布后核对");
};

const FormNames& F() {
  static const FormNames names;
  return names;
}

// Tick boxes that each stand for one flag of the site, in the order the form
// is filled.
struct FlagBox {
  Text FormNames::*box;
  bool SiteConfig::*flag;
};
constexpr FlagBox kAttributeBoxes[] = {
    {&FormNames::remoteImages, &SiteConfig::localiseRemoteImages},
    {&FormNames::thumbnail, &SiteConfig::autoThumbnail},
    {&FormNames::recommend, &SiteConfig::recommend},
    {&FormNames::hot, &SiteConfig::hot},
    {&FormNames::headline, &SiteConfig::headline},
    {&FormNames::featured, &SiteConfig::featured},
    {&FormNames::slide, &SiteConfig::slide},
    {&FormNames::random, &SiteConfig::randomAttributes},
};
constexpr FlagBox kFileBoxes[] = {
    {&FormNames::deleteFiles, &SiteConfig::deletePublishedFiles},
    {&FormNames::firstLine, &SiteConfig::firstLineAsTitle},
    {&FormNames::paragraphs, &SiteConfig::paragraphTags},
    {&FormNames::skipPublished, &SiteConfig::skipPublished},
    {&FormNames::checkAfterPost, &SiteConfig::checkAfterPost},
};

template <std::size_t N>
void ReadBoxes(const Text& window, const FlagBox (&boxes)[N], SiteConfig& site) {
  for (const FlagBox& b : boxes) site.*b.flag = ui::Ui().GetChecked(window, F().*b.box);
}
template <std::size_t N>
void ShowBoxes(const Text& window, const FlagBox (&boxes)[N], const SiteConfig& site) {
  for (const FlagBox& b : boxes) ui::Ui().SetChecked(window, F().*b.box, site.*b.flag);
}

// The category fields of the last site shown (see SetCategoryFormHooks).
struct FormCategories {
  std::string treeData;
  Text chosenIds;
  std::int32_t selection = 0;
};
FormCategories& ShownCategories() {
  static FormCategories shown;
  return shown;
}

CategoryFormHooks& Hooks() {
  static CategoryFormHooks hooks{
      [](const SiteConfig& site) {
        ShownCategories() = {site.categoryTreeData, site.chosenCategoryIds, site.categorySelection};
      },
      [](SiteConfig& site) {
        site.categoryTreeData = ShownCategories().treeData;
        site.chosenCategoryIds = ShownCategories().chosenIds;
        site.categorySelection = ShownCategories().selection;
      }};
  return hooks;
}

Text Message(const char* utf8) { return Gb(utf8); }

Text Decimal(std::int32_t value) { return std::to_string(value); }

}  // namespace

CategoryFormHooks SetCategoryFormHooks(CategoryFormHooks hooks) {
  std::swap(Hooks(), hooks);
  return hooks;
}

std::optional<SiteConfig> ReadSiteForm(const SiteFormRequest& request) {
  auto& ui = ui::Ui();
  const Text& w = MainWindowName();
  const FormNames& f = F();
  auto fail = [&](const char* message) -> std::optional<SiteConfig> {
    if (!request.quiet) ui.MessageBox(Message(message));
    return std::nullopt;
  };

  if (request.modify && request.row < 0) return fail("请先选定一个站点配置再修改！");
  // "https://" typed in the domain means HTTPS, whatever the box said: the
  // password must not go over plain HTTP. The box shows what is stored.
  if (const std::optional<bool> https = HttpsTypedIn(ui.GetText(w, f.domain))) ui.SetChecked(w, f.https, *https);
  const Text domain = NormaliseUrlPart(ui.GetText(w, f.domain));
  if (domain.empty()) return fail("域名不能为空！");
  const Text user = ui.GetText(w, f.user);
  if (user.empty()) return fail("用户不能为空！");
  const Text password = ui.GetText(w, f.password);
  if (password.empty()) return fail("密码不能为空！");

  const Text label = domain + "(" + user + ")";
  const int rows = ui.RowCount(w, SiteListBoxName());
  for (int row = 0; row < rows; ++row) {
    if (request.modify && row == request.row) continue;
    const Text rowText = ui.RowText(w, SiteListBoxName(), row);
    if (rowText != label) continue;
    if (!request.quiet) {
      const Text question = Gb("网站列表中已存在相同的‘域名(用户名)’：") + rowText +
                            Gb("\r\n\r\n请更改域名或用户名，或者点击‘确定’按钮定位相同项目");
      if (ui.MessageBox(question, Text(), ui::Buttons::OkCancel) == ui::Answer::Ok) {
        SelectSiteRow(row);
        OnSiteSelected();
      }
    }
    return std::nullopt;
  }

  SiteConfig site;
  site.userName = user;
  site.password = password;
  site.domain = domain;
  site.siteEncoding = ui.GetCurrentIndex(w, f.encoding);
  site.adminDirectory = AdminDirectoryFromEntry(ui.GetText(w, f.adminDir));
  site.keywordGroup = ui.GetTag(w, f.keywordButton);
  site.keywordCountMin = IntegerOf(ui.GetText(w, f.keyword1));
  site.keywordCountMax = IntegerOf(ui.GetText(w, f.keyword2));
  site.keywordMethod = ui.GetCurrentIndex(w, f.keywordMethod);
  site.tagGroup = ui.GetTag(w, f.tagButton);
  site.tagCountMin = IntegerOf(ui.GetText(w, f.tag1));
  site.tagCountMax = IntegerOf(ui.GetText(w, f.tag2));
  site.tagMethod = ui.GetCurrentIndex(w, f.tagMethod);
  site.authorGroup = ui.GetText(w, f.author);
  site.source = ui.GetText(w, f.source);
  site.viewCountMin = IntegerOf(ui.GetText(w, f.view1));
  site.viewCountMax = IntegerOf(ui.GetText(w, f.view2));
  ReadBoxes(w, kAttributeBoxes, site);
  site.aliasMode = ui.GetChecked(w, f.aliasLetters)    ? kAliasRandomLetters
                   : ui.GetChecked(w, f.aliasInitials) ? kAliasTitleInitials
                                                       : kAliasDefault;
  site.aliasLettersMin = IntegerOf(ui.GetText(w, f.letters1));
  site.aliasLettersMax = IntegerOf(ui.GetText(w, f.letters2));
  if (Hooks().read) Hooks().read(site);
  site.articleDirectory = ui.GetText(w, f.articleDir);
  site.fileFilter = ui.GetText(w, f.filter);
  site.intervalMin = FormTextToFloat(ui.GetText(w, f.interval1));
  site.intervalMax = FormTextToFloat(ui.GetText(w, f.interval2));
  site.updateQuantity = IntegerOf(ui.GetText(w, f.quantity));
  site.fileEncoding = ui.GetCurrentIndex(w, f.fileEncoding);
  ReadBoxes(w, kFileBoxes, site);
  site.useHttps = ui.GetChecked(w, f.https);
  return site;
}

void ShowSiteInForm(const SiteConfig& site) {
  auto& ui = ui::Ui();
  const Text& w = MainWindowName();
  const FormNames& f = F();
  ui.SetText(w, f.user, site.userName);
  ui.SetText(w, f.password, site.password);
  ui.SetText(w, f.domain, site.domain);
  ui.SetCurrentIndex(w, f.encoding, site.siteEncoding);
  ui.SetText(w, f.adminDir, site.adminDirectory);
  ui.SetChecked(w, f.https, site.useHttps);
  ui.SetTag(w, f.keywordButton, site.keywordGroup);
  ui.SetText(w, f.keyword1, Decimal(site.keywordCountMin));
  ui.SetText(w, f.keyword2, Decimal(site.keywordCountMax));
  ui.SetCurrentIndex(w, f.keywordMethod, site.keywordMethod);
  ui.SetTag(w, f.tagButton, site.tagGroup);
  ui.SetText(w, f.tag1, Decimal(site.tagCountMin));
  ui.SetText(w, f.tag2, Decimal(site.tagCountMax));
  ui.SetCurrentIndex(w, f.tagMethod, site.tagMethod);
  ui.SetText(w, f.author, site.authorGroup);
  ui.SetText(w, f.source, site.source);
  ui.SetText(w, f.view1, Decimal(site.viewCountMin));
  ui.SetText(w, f.view2, Decimal(site.viewCountMax));
  ShowBoxes(w, kAttributeBoxes, site);
  switch (site.aliasMode) {
    case kAliasTitleInitials: ui.SetChecked(w, f.aliasInitials, true); break;
    case kAliasRandomLetters: ui.SetChecked(w, f.aliasLetters, true); break;
    default: ui.SetChecked(w, f.aliasDefault, true); break;
  }
  ui.SetText(w, f.letters1, Decimal(site.aliasLettersMin));
  ui.SetText(w, f.letters2, Decimal(site.aliasLettersMax));
  if (Hooks().show) Hooks().show(site);
  ui.SetText(w, f.articleDir, site.articleDirectory);
  ui.SetCurrentIndex(w, f.fileEncoding, site.fileEncoding);
  ui.SetText(w, f.filter, site.fileFilter);
  ui.SetText(w, f.quantity, Decimal(site.updateQuantity));
  ui.SetText(w, f.interval1, FormatFloat6g(site.intervalMin));
  ui.SetText(w, f.interval2, FormatFloat6g(site.intervalMax));
  ShowBoxes(w, kFileBoxes, site);
  UpdateOptionEnabling();
}

AdminSession SessionFromSiteForm() {
  auto& ui = ui::Ui();
  const Text& w = MainWindowName();
  SiteConfig site;
  const Text domainEntry = ui.GetText(w, F().domain);
  site.domain = NormaliseUrlPart(domainEntry);
  site.userName = ui.GetText(w, F().user);
  site.password = ui.GetText(w, F().password);
  site.siteEncoding = ui.GetCurrentIndex(w, F().encoding);
  site.adminDirectory = ui.GetText(w, F().adminDir);
  site.useHttps = HttpsTypedIn(domainEntry).value_or(ui.GetChecked(w, F().https));
  return SessionFor(site, HttpEngine(), WindowAccessMethod);
}

void UpdateOptionEnabling() {
  auto& ui = ui::Ui();
  const Text& w = MainWindowName();
  const FormNames& f = F();
  const bool withLetters = ui.GetChecked(w, f.aliasLetters) && ui.GetEnabled(w, f.aliasLetters);
  ui.SetEnabled(w, f.letters1, withLetters);
  ui.SetEnabled(w, f.letters2, withLetters);

  const bool randomAttributes = ui.GetChecked(w, f.random);
  for (const Text* name : {&f.recommend, &f.hot, &f.headline, &f.featured, &f.slide})
    ui.SetEnabled(w, *name, !randomAttributes);

  // Method 0 is "随机词组" (needs the group), 1 "自动分词" (needs only the
  // counts); no current item counts as neither.
  struct Group {
    const Text& method;
    const Text& button;
    const Text& count1;
    const Text& count2;
  };
  for (const Group& g : {Group{f.keywordMethod, f.keywordButton, f.keyword1, f.keyword2},
                         Group{f.tagMethod, f.tagButton, f.tag1, f.tag2}}) {
    const int method = ui.GetCurrentIndex(w, g.method);
    ui.SetEnabled(w, g.button, method == kMethodRandomPhrases);
    const bool counts = method == kMethodRandomPhrases || method == kMethodSegmentation;
    ui.SetEnabled(w, g.count1, counts);
    ui.SetEnabled(w, g.count2, counts);
  }
}

void UpdateGlobalQuotaEnabling() {
  auto& ui = ui::Ui();
  static const Text quota = Gb("编辑框全局更新数量"), quotaSwitch = Gb("选择框全局更新数量");
  ui.SetEnabled(MainWindowName(), quota, ui.GetChecked(MainWindowName(), quotaSwitch));
}

}  // namespace pm
