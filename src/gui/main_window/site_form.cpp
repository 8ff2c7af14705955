/*
 * Moves one site's settings between the main window's form and a SiteConfig. ReadSiteForm checks
 * the entries and builds a record, ShowSiteInForm fills the form from one, and SessionFromSiteForm
 * makes an admin session from the entries without storing them. The categories travel through
 * replaceable hooks, because the form's plain controls do not hold them. The enabling functions
 * then derive from ticks and selected methods which controls can be used.
 */
#include "gui/main_window/site_form.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/main_window_controls.h"
#include "gui/main_window/site_list_editing.h"
#include "gui/main_window/site_list_store.h"
#include "platform/qt/toolkit.h"
#include "text/text_numbers.h"

namespace pm {
namespace {

using namespace gui::main;

// Tick boxes that each stand for one flag of the site, in the order the form
// is filled.
struct FlagBox {
  Control box;
  // A pointer to member, so one table serves both directions: ReadBoxes writes the flag and
  // ShowBoxes reads it. A new tick box needs only a new table entry.
  bool SiteConfig::*flag;
};
constexpr FlagBox kAttributeBoxes[] = {
    {kRemoteImages, &SiteConfig::localiseRemoteImages},
    {kThumbnail, &SiteConfig::autoThumbnail},
    {kRecommend, &SiteConfig::recommend},
    {kHot, &SiteConfig::hot},
    {kHeadline, &SiteConfig::headline},
    {kFeatured, &SiteConfig::featured},
    {kSlide, &SiteConfig::slide},
    {kRandomAttributes, &SiteConfig::randomAttributes},
};
constexpr FlagBox kFileBoxes[] = {
    {kDeleteFiles, &SiteConfig::deletePublishedFiles}, {kFirstLineTitle, &SiteConfig::firstLineAsTitle},
    {kParagraphTags, &SiteConfig::paragraphTags},      {kSkipPublished, &SiteConfig::skipPublished},
    {kCheckAfterPost, &SiteConfig::checkAfterPost},
};

// N is deduced from the array, so a table passes with its length and the loop covers every entry.
template <std::size_t N>
void ReadBoxes(const FlagBox (&boxes)[N], SiteConfig& site) {
  for (const FlagBox& b : boxes) site.*b.flag = GetChecked(b.box);
}
template <std::size_t N>
void ShowBoxes(const FlagBox (&boxes)[N], const SiteConfig& site) {
  for (const FlagBox& b : boxes) SetChecked(b.box, site.*b.flag);
}

// The category fields of the last site shown (see SetCategoryFormHooks).
struct FormCategories {
  std::string treeData;
  Text chosenIds;
  std::int32_t selection = 0;
};
// One copy for the whole program, overwritten by the default show hook each time a site is shown.
FormCategories& ShownCategories() {
  static FormCategories shown;
  return shown;
}

// By default, show remembers a site's category fields and read puts them back unchanged. A record
// read from the form therefore carries the categories of the site last shown, even when it is
// stored as a new site.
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

// Swaps the new hooks in and returns the previous ones, so a caller can put them back later.
CategoryFormHooks SetCategoryFormHooks(CategoryFormHooks hooks) {
  std::swap(Hooks(), hooks);
  return hooks;
}

// Returns nothing when an entry is missing or the label is already taken, and otherwise a complete
// record that the caller has still to store. The checks stop at the first failure, in the order
// row, domain, user, password, duplicate.
std::optional<SiteConfig> ReadSiteForm(const SiteFormRequest& request) {
  auto& ui = ui::Ui();
  const Text& w = MainWindowName();
  // Gives every refusal the same result. A quiet request gets no message, so its caller learns of
  // the failure only from the empty return value.
  auto fail = [&](const char* message) -> std::optional<SiteConfig> {
    if (!request.quiet) ui.MessageBox(Message(message));
    return std::nullopt;
  };

  if (request.modify && request.row < 0) return fail("请先选定一个站点配置再修改！");
  // "https://" typed in the domain means HTTPS, whatever the box said: the
  // password must not go over plain HTTP. The box shows what is stored.
  if (const std::optional<bool> https = HttpsTypedIn(gui::GetText(kDomain))) gui::SetChecked(kHttps, *https);
  // Emptiness is tested after normalising, so an entry that normalises to nothing is refused as
  // well.
  const Text domain = NormaliseUrlPart(gui::GetText(kDomain));
  if (domain.empty()) return fail("域名不能为空！");
  const Text user = gui::GetText(kUser);
  if (user.empty()) return fail("用户不能为空！");
  const Text password = gui::GetText(kPassword);
  if (password.empty()) return fail("密码不能为空！");

  // The same text as the list's rows show: domain "blog" and user "editor" give "blog(editor)".
  // Two users on one domain are thus different sites.
  const Text label = domain + "(" + user + ")";
  const int rows = ui.RowCount(w, SiteListBoxName());
  for (int row = 0; row < rows; ++row) {
    // A modified site must not clash with its own row, or saving it with the same domain and user
    // would be refused. Adding compares with every row.
    if (request.modify && row == request.row) continue;
    const Text rowText = ui.RowText(w, SiteListBoxName(), row);
    if (rowText != label) continue;
    if (!request.quiet) {
      const Text question = Gb("网站列表中已存在相同的‘域名(用户名)’：") + rowText +
                            Gb("\r\n\r\n请更改域名或用户名，或者点击‘确定’按钮定位相同项目");
      // OK takes the operator to the existing row, but nothing is stored whichever button is
      // pressed.
      if (ui.MessageBox(question, Text(), ui::Buttons::OkCancel) == ui::Answer::Ok) {
        SelectSiteRow(row);
        OnSiteSelected();
      }
    }
    return std::nullopt;
  }

  // Starts from SiteConfig's defaults, so a field that is not assigned below keeps its default and
  // not the value of the site being modified.
  SiteConfig site;
  site.userName = user;
  site.password = password;
  site.domain = domain;
  site.siteEncoding = gui::GetCurrentIndex(kEncoding);
  site.adminDirectory = AdminDirectoryFromEntry(gui::GetText(kAdminDir));
  site.keywordGroup = gui::GetTag(kKeywordGroup);
  site.keywordCountMin = IntegerOf(gui::GetText(kKeywordCount1));
  site.keywordCountMax = IntegerOf(gui::GetText(kKeywordCount2));
  site.keywordMethod = gui::GetCurrentIndex(kKeywordMethod);
  site.tagGroup = gui::GetTag(kTagGroup);
  site.tagCountMin = IntegerOf(gui::GetText(kTagCount1));
  site.tagCountMax = IntegerOf(gui::GetText(kTagCount2));
  site.tagMethod = gui::GetCurrentIndex(kTagMethod);
  site.authorGroup = gui::GetText(kAuthors);
  site.source = gui::GetText(kSource);
  site.viewCountMin = IntegerOf(gui::GetText(kViewCount1));
  site.viewCountMax = IntegerOf(gui::GetText(kViewCount2));
  ReadBoxes(kAttributeBoxes, site);
  // The first ticked button in this order decides. With neither ticked the mode is kAliasDefault,
  // so the form cannot yield an undefined mode.
  site.aliasMode = gui::GetChecked(kAddressLetters)    ? kAliasRandomLetters
                   : gui::GetChecked(kAddressInitials) ? kAliasTitleInitials
                                                       : kAliasDefault;
  site.aliasLettersMin = IntegerOf(gui::GetText(kLetterCount1));
  site.aliasLettersMax = IntegerOf(gui::GetText(kLetterCount2));
  // A hook may be empty. The category fields then stay at their defaults.
  if (Hooks().read) Hooks().read(site);
  site.articleDirectory = gui::GetText(kArticleDir);
  site.fileFilter = gui::GetText(kFileFilter);
  site.intervalMin = FormTextToFloat(gui::GetText(kInterval1));
  site.intervalMax = FormTextToFloat(gui::GetText(kInterval2));
  site.updateQuantity = IntegerOf(gui::GetText(kQuantity));
  site.fileEncoding = gui::GetCurrentIndex(kFileEncoding);
  ReadBoxes(kFileBoxes, site);
  // Reads the box after the domain entry had its chance to change it, so the record and the form
  // agree.
  site.useHttps = gui::GetChecked(kHttps);
  return site;
}

// The reverse of ReadSiteForm: a field added to one belongs in the other too, or showing and
// saving a site would lose its value.
void ShowSiteInForm(const SiteConfig& site) {
  gui::SetText(kUser, site.userName);
  gui::SetText(kPassword, site.password);
  gui::SetText(kDomain, site.domain);
  gui::SetCurrentIndex(kEncoding, site.siteEncoding);
  gui::SetText(kAdminDir, site.adminDirectory);
  gui::SetChecked(kHttps, site.useHttps);
  gui::SetTag(kKeywordGroup, site.keywordGroup);
  gui::SetText(kKeywordCount1, Decimal(site.keywordCountMin));
  gui::SetText(kKeywordCount2, Decimal(site.keywordCountMax));
  gui::SetCurrentIndex(kKeywordMethod, site.keywordMethod);
  gui::SetTag(kTagGroup, site.tagGroup);
  gui::SetText(kTagCount1, Decimal(site.tagCountMin));
  gui::SetText(kTagCount2, Decimal(site.tagCountMax));
  gui::SetCurrentIndex(kTagMethod, site.tagMethod);
  gui::SetText(kAuthors, site.authorGroup);
  gui::SetText(kSource, site.source);
  gui::SetText(kViewCount1, Decimal(site.viewCountMin));
  gui::SetText(kViewCount2, Decimal(site.viewCountMax));
  ShowBoxes(kAttributeBoxes, site);
  // A mode this switch does not know shows as the default address, and saving the form then stores
  // kAliasDefault in its place.
  switch (site.aliasMode) {
    case kAliasTitleInitials: gui::SetChecked(kAddressInitials, true); break;
    case kAliasRandomLetters: gui::SetChecked(kAddressLetters, true); break;
    default: gui::SetChecked(kAddressDefault, true); break;
  }
  gui::SetText(kLetterCount1, Decimal(site.aliasLettersMin));
  gui::SetText(kLetterCount2, Decimal(site.aliasLettersMax));
  if (Hooks().show) Hooks().show(site);
  gui::SetText(kArticleDir, site.articleDirectory);
  gui::SetCurrentIndex(kFileEncoding, site.fileEncoding);
  gui::SetText(kFileFilter, site.fileFilter);
  gui::SetText(kQuantity, Decimal(site.updateQuantity));
  gui::SetText(kInterval1, FormatFloat6g(site.intervalMin));
  gui::SetText(kInterval2, FormatFloat6g(site.intervalMax));
  ShowBoxes(kFileBoxes, site);
  // Comes last because it reads the ticks and method indexes set above. Called earlier, it would
  // enable controls by the previous site's options.
  UpdateOptionEnabling();
}

// Works on what is typed now, so a login can use entries that were never saved. It neither checks
// for empty fields nor changes the form.
AdminSession SessionFromSiteForm() {
  SiteConfig site;
  const Text domainEntry = gui::GetText(kDomain);
  site.domain = NormaliseUrlPart(domainEntry);
  site.userName = gui::GetText(kUser);
  site.password = gui::GetText(kPassword);
  site.siteEncoding = gui::GetCurrentIndex(kEncoding);
  site.adminDirectory = gui::GetText(kAdminDir);
  // The typed scheme outranks the box, as in ReadSiteForm, but the box keeps its tick.
  // HttpsTypedIn gets the raw entry, not the normalised domain.
  site.useHttps = HttpsTypedIn(domainEntry).value_or(gui::GetChecked(kHttps));
  return SessionFor(site, HttpEngine(), WindowAccessMethod);
}

void UpdateOptionEnabling() {
  // A ticked but disabled radio button does not count, so the letter counts go grey together with
  // it.
  const bool withLetters = gui::GetChecked(kAddressLetters) && gui::GetEnabled(kAddressLetters);
  gui::SetEnabled(kLetterCount1, withLetters);
  gui::SetEnabled(kLetterCount2, withLetters);

  // Random attributes replace the operator's own choice, so the five single boxes are locked
  // meanwhile. kRemoteImages and kThumbnail stay usable.
  const bool randomAttributes = gui::GetChecked(kRandomAttributes);
  for (const Control box : {kRecommend, kHot, kHeadline, kFeatured, kSlide}) gui::SetEnabled(box, !randomAttributes);

  // Method 0 is "随机词组" (needs the group), 1 "自动分词" (needs only the
  // counts); no current item counts as neither.
  struct Group {
    // The four controls that keywords and tags have in common, so one loop applies the same rule
    // to both.
    Control method, button, count1, count2;
  };
  for (const Group& g : {Group{kKeywordMethod, kKeywordGroup, kKeywordCount1, kKeywordCount2},
                         Group{kTagMethod, kTagGroup, kTagCount1, kTagCount2}}) {
    const int method = gui::GetCurrentIndex(g.method);
    gui::SetEnabled(g.button, method == kMethodRandomPhrases);
    // Index 0 enables the button and both counts, index 1 the counts alone, and -1, no current
    // item, disables all three.
    const bool counts = method == kMethodRandomPhrases || method == kMethodSegmentation;
    gui::SetEnabled(g.count1, counts);
    gui::SetEnabled(g.count2, counts);
  }
}

// Kept apart from UpdateOptionEnabling because the quota is a global setting and does not change
// with the site shown.
void UpdateGlobalQuotaEnabling() { gui::SetEnabled(kQuota, gui::GetChecked(kQuotaOn)); }

}  // namespace pm
