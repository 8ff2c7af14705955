#include "gui/main_window/site_list_store.h"

#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "config/global_settings.h"
#include "config/password_seal.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/site_list_editing.h"
#include "platform/toolkit.h"
#include "platform/window_names.h"

namespace pm {
namespace {

enum class Kind { Text, Int, Float, Bool, Bytes };

// Fixed default of a key at load; `previous` takes the value read for the
// same key in the section before.
struct KeyDefault {
  bool previous = false;
  double number = 0;
};
constexpr KeyDefault kPrevious{true, 0};
constexpr KeyDefault kZero{false, 0};
constexpr KeyDefault Fixed(double n) { return KeyDefault{false, n}; }

using Field = std::variant<Text SiteConfig::*, std::int32_t SiteConfig::*, float SiteConfig::*, bool SiteConfig::*>;

struct SiteKey {
  const char* name;
  Kind kind;
  Field field;
  KeyDefault fallback;
};

// The keys of a site section in writing order.
const SiteKey kSiteKeys[] = {
    {"启用", Kind::Bool, &SiteConfig::enabled, kPrevious},
    {"用户", Kind::Text, &SiteConfig::userName, kPrevious},
    {"密码", Kind::Text, &SiteConfig::password, kPrevious},
    {"域名", Kind::Text, &SiteConfig::domain, kPrevious},
    {"编码", Kind::Int, &SiteConfig::siteEncoding, kPrevious},
    {"后台", Kind::Text, &SiteConfig::adminDirectory, kPrevious},
    {"HTTPS", Kind::Bool, &SiteConfig::useHttps, kPrevious},
    {"关键词数据", Kind::Text, &SiteConfig::keywordGroup, kZero},
    {"关键词数1", Kind::Int, &SiteConfig::keywordCountMin, kZero},
    {"关键词数2", Kind::Int, &SiteConfig::keywordCountMax, kZero},
    {"关键词方式", Kind::Int, &SiteConfig::keywordMethod, Fixed(2)},
    {"标签数据", Kind::Text, &SiteConfig::tagGroup, kZero},
    {"标签数1", Kind::Int, &SiteConfig::tagCountMin, kZero},
    {"标签数2", Kind::Int, &SiteConfig::tagCountMax, kZero},
    {"标签方式", Kind::Int, &SiteConfig::tagMethod, Fixed(1)},
    {"作者数据", Kind::Text, &SiteConfig::authorGroup, kPrevious},
    {"来源", Kind::Text, &SiteConfig::source, kPrevious},
    {"浏览数1", Kind::Int, &SiteConfig::viewCountMin, kPrevious},
    {"浏览数2", Kind::Int, &SiteConfig::viewCountMax, kPrevious},
    {"推荐", Kind::Bool, &SiteConfig::recommend, kZero},
    {"热点", Kind::Bool, &SiteConfig::hot, kZero},
    {"精选", Kind::Bool, &SiteConfig::featured, kZero},
    {"幻灯", Kind::Bool, &SiteConfig::slide, kZero},
    {"随机", Kind::Bool, &SiteConfig::randomAttributes, kZero},
    {"头条", Kind::Bool, &SiteConfig::headline, kZero},
    {"远程图片本地化", Kind::Bool, &SiteConfig::localiseRemoteImages, kPrevious},
    {"自动缩略图", Kind::Bool, &SiteConfig::autoThumbnail, kPrevious},
    {"文件名", Kind::Int, &SiteConfig::aliasMode, kPrevious},
    {"字母数1", Kind::Int, &SiteConfig::aliasLettersMin, kPrevious},
    {"字母数2", Kind::Int, &SiteConfig::aliasLettersMax, kPrevious},
    {"分类数据", Kind::Bytes, &SiteConfig::categoryTreeData, kZero},
    {"分类ID", Kind::Text, &SiteConfig::chosenCategoryIds, kZero},
    {"分类选择项", Kind::Int, &SiteConfig::categorySelection, kZero},
    {"文章目录", Kind::Text, &SiteConfig::articleDirectory, kZero},
    {"文件编码", Kind::Int, &SiteConfig::fileEncoding, kZero},
    {"文件过滤", Kind::Text, &SiteConfig::fileFilter, kZero},
    {"更新数量", Kind::Int, &SiteConfig::updateQuantity, kZero},
    {"每篇间隔1", Kind::Float, &SiteConfig::intervalMin, kZero},
    {"每篇间隔2", Kind::Float, &SiteConfig::intervalMax, kZero},
    {"删除已更新文章", Kind::Bool, &SiteConfig::deletePublishedFiles, kZero},
    {"首行标题", Kind::Bool, &SiteConfig::firstLineAsTitle, kZero},
    {"段落标签", Kind::Bool, &SiteConfig::paragraphTags, kZero},
    {"跳过已发布文章", Kind::Bool, &SiteConfig::skipPublished, kZero},
    {"发布后核对", Kind::Bool, &SiteConfig::checkAfterPost, kZero},
};

struct Names {
  Text window = Gb(ui::names::kMainWindow);
  Text list = Gb("列表框");
  Text group = Gb("分组框3");
  Text header = Gb("站点配置");
  Text count = Gb("站点数");
  Text current = Gb("现行项");
  Text sectionPrefix = Gb("站点序号_");
  Text enabled = Gb("启用");
  Text password = Gb("密码");
  Text adminDir = Gb("后台");
  Text admin = "admin";
  std::vector<Text> keys;
  Names() {
    for (const SiteKey& k : kSiteKeys) keys.push_back(Gb(k.name));
  }
};

const Names& N() {
  static const Names names;
  return names;
}

Text SectionOf(int n) { return N().sectionPrefix + std::to_string(n); }

// Whole numbers are truncated toward zero; what int32 cannot hold saturates
// (a damaged file must not give an undefined conversion).
std::int32_t ToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// The main list's positions as its stored sections last matched them.
std::optional<std::uint64_t>& MainSectionsRevision() {
  static std::optional<std::uint64_t> revision;
  return revision;
}

bool IsMain(const ConfigStore& store, const SiteList& list) {
  return &store == &ConfigStore::Main() && &list == &SiteList::Main();
}

// The stored form of a password. A value already in the section that opens
// to the same password is kept, so an unchanged list saves unchanged text.
Text StoredPassword(ConfigStore& store, const Text& section, const Text& plain, PasswordSeal* seal) {
  if (seal == nullptr || PasswordSeal::IsSealed(plain)) return plain;  // unopened seals stay as found
  const Text current = store.ReadRaw(section, N().password, Text());
  Text opened;
  if (PasswordSeal::IsSealed(current) && seal->Open(current, opened) && opened == plain) return current;
  Text sealed = seal->Seal(plain);
  // Without a key nothing readable could be stored sealed; keep it plain
  // rather than lose it.
  return sealed.empty() ? plain : sealed;
}

void WriteSite(ConfigStore& store, int n, const SiteConfig& site, PasswordSeal* seal) {
  const Text section = SectionOf(n);
  store.SetSection(section);
  const auto& keys = N().keys;
  for (std::size_t i = 0; i < std::size(kSiteKeys); ++i) {
    const SiteKey& key = kSiteKeys[i];
    switch (key.kind) {
      case Kind::Text: {
        const Text& value = site.*std::get<Text SiteConfig::*>(key.field);
        if (keys[i] == N().password) {
          store.WriteText(keys[i], StoredPassword(store, section, value, seal));
        } else {
          store.WriteText(keys[i], value);
        }
        break;
      }
      case Kind::Bytes: store.WriteBytes(keys[i], site.*std::get<Text SiteConfig::*>(key.field)); break;
      case Kind::Int: store.WriteNumber(keys[i], site.*std::get<std::int32_t SiteConfig::*>(key.field)); break;
      case Kind::Float: store.WriteNumber(keys[i], site.*std::get<float SiteConfig::*>(key.field)); break;
      case Kind::Bool: store.WriteBool(keys[i], site.*std::get<bool SiteConfig::*>(key.field)); break;
    }
  }
}

void ReadSite(const ConfigStore& store, SiteConfig& site, PasswordSeal* seal) {
  const auto& keys = N().keys;
  for (std::size_t i = 0; i < std::size(kSiteKeys); ++i) {
    const SiteKey& key = kSiteKeys[i];
    const bool previous = key.fallback.previous;
    switch (key.kind) {
      case Kind::Text:
      case Kind::Bytes: {
        Text& value = site.*std::get<Text SiteConfig::*>(key.field);
        if (key.kind == Kind::Bytes) {
          value = store.ReadBytes(keys[i], previous ? value : std::string());
        } else {
          value = store.ReadText(keys[i], previous ? value : Text());
        }
        break;
      }
      case Kind::Int: {
        std::int32_t& value = site.*std::get<std::int32_t SiteConfig::*>(key.field);
        value = ToInt32(store.ReadNumber(keys[i], previous ? value : key.fallback.number));
        break;
      }
      case Kind::Float: {
        float& value = site.*std::get<float SiteConfig::*>(key.field);
        value = static_cast<float>(store.ReadNumber(keys[i], previous ? value : key.fallback.number));
        break;
      }
      case Kind::Bool: {
        bool& value = site.*std::get<bool SiteConfig::*>(key.field);
        value = store.ReadBool(keys[i], previous ? value : key.fallback.number != 0);
        break;
      }
    }
  }
  if (site.adminDirectory.empty()) site.adminDirectory = N().admin;
  Text opened;
  if (seal != nullptr && PasswordSeal::IsSealed(site.password) && seal->Open(site.password, opened))
    site.password = std::move(opened);
}

}  // namespace

const Text& MainWindowName() { return N().window; }
const Text& SiteListBoxName() { return N().list; }

void UpdateSiteListCaption() {
  static const Text head = Gb("网站列表(");
  static const Text tail = Gb(") - 每个站点独立配置，任何参数改动请点击[修改]按钮来保存当前配置到该站点");
  auto& ui = ui::Ui();
  ui.SetText(N().window, N().group, head + std::to_string(ui.RowCount(N().window, N().list)) + tail);
}

bool SaveSiteList(ConfigStore& store, const SiteList& list, PasswordSeal* seal) {
  // A copy: the store lets the window process events while it writes, and a
  // handler run then must not change what this save walks through.
  std::vector<SiteConfig> sites;
  sites.reserve(static_cast<std::size_t>(list.Count()));
  for (const SiteRecord& record : list) sites.push_back(record.config);
  const std::uint64_t revision = list.Revision();
  const bool main = IsMain(store, list);

  store.BeginUpdate();
  store.SetSection(N().header);
  store.WriteNumber(N().count, static_cast<double>(sites.size()));
  store.WriteNumber(N().current, ui::Ui().SelectedRow(N().window, N().list));
  for (std::size_t i = 0; i < sites.size(); ++i) WriteSite(store, static_cast<int>(i) + 1, sites[i], seal);
  if (main) MainSectionsRevision() = revision;
  return store.EndUpdate();
}

int LoadSiteList(ConfigStore& store, SiteList& list, PasswordSeal* seal) {
  store.SetSection(N().header);
  const double storedCount = store.ReadNumber(N().count, 0);
  const int current = ToInt32(store.ReadNumber(N().current, 0));
  const int count = storedCount > 0 ? ToInt32(storedCount) : 0;
  const bool inStepBefore = list.Empty() && IsMain(store, list);

  auto& ui = ui::Ui();
  list.Reserve(list.Count() + count);
  SiteRecord working;  // one engine for the records of this load
  SiteRowsChangedInCode inCode;
  for (int n = 1; n <= count; ++n) {
    store.SetSection(SectionOf(n));
    ReadSite(store, working.config, seal);
    list.Append(working);
    const int row = ui.AddRow(N().window, N().list, SiteLabel(working.config));
    ui.SetRowChecked(N().window, N().list, row, working.config.enabled);
  }
  if (inStepBefore) MainSectionsRevision() = list.Revision();
  UpdateSiteListCaption();
  return current;
}

bool SaveAllSettings() {
  ConfigStore& store = ConfigStore::Main();
  store.BeginUpdate();
  SaveGlobalSettings(store, GlobalSettingsInWindow());
  const bool listWritten = SaveSiteList(store, SiteList::Main(), &PasswordSeal::ForUser());
  return store.EndUpdate() && listWritten;
}

int LoadAllSettings() {
  ConfigStore& store = ConfigStore::Main();
  ShowGlobalSettings(LoadGlobalSettings(store, GlobalSettingsInWindow()));

  const int current = LoadSiteList(store, SiteList::Main(), &PasswordSeal::ForUser());
  SelectSiteRow(current);
  return ui::Ui().SelectedRow(N().window, N().list);
}

void PruneSiteSections(ConfigStore& store, const SiteList& list) {
  // Stops at the first missing section, and also when the deletion was only
  // queued (called from inside another store operation), which would
  // otherwise never find its end.
  for (int n = list.Count() + 1;; ++n) {
    const int result = store.DeleteSection(SectionOf(n));
    if (result != kConfigDone && result != kConfigFailed) break;
  }
}

void PersistSiteEnabled(int row) {
  SiteList& list = SiteList::Main();
  if (row < 0 || row >= list.Count()) return;
  ConfigStore& store = ConfigStore::Main();
  const bool checked = ui::Ui().RowChecked(N().window, N().list, row);
  list.Config(row + 1).enabled = checked;
  if (MainSectionsRevision() != list.Revision()) {
    // The sections are numbered from an older order: renumber them first.
    SaveSiteList(store, list, &PasswordSeal::ForUser());
    return;
  }
  store.SetSection(SectionOf(row + 1));
  store.WriteBool(N().enabled, checked);
}

}  // namespace pm
