#include "config/site_list_file.h"

#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>
#include <variant>

#include "config/password_seal.h"
#include "config/value_bounds.h"
#include "platform/gbtext.h"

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

// What the main store's site sections hold, record for record, as last
// written or read: a save after an edit writes only the sections that differ.
std::vector<SiteConfig>& StoredMainSites() {
  static std::vector<SiteConfig> sites;
  return sites;
}

bool IsMain(const ConfigStore& store, const SiteList& list) {
  return &store == &ConfigStore::Main() && &list == &SiteList::Main();
}

// What a save of the site list met on its way.
struct SaveNotes {
  bool mayCreateKey = true;  // no sealed value exists: a missing key may be made
  TextList passwordsLeftOut;   // labels of sites whose password was not written
};

// The stored form of a password. A value already in the section that opens
// to the same password is kept, so an unchanged list saves unchanged text.
// Export (no seal) writes passwords as typed, and nothing for a sealed value
// it cannot open: that is no password anywhere else.
Text StoredPassword(ConfigStore& store, const Text& section, const SiteConfig& site, PasswordSeal* seal,
                    SaveNotes& notes) {
  const Text& plain = site.password;
  if (seal == nullptr) {
    if (!PasswordSeal::IsSealed(plain)) return plain;
    notes.passwordsLeftOut.push_back(SiteLabel(site));
    return Text();
  }
  if (PasswordSeal::IsSealed(plain)) return plain;  // unopened seals stay as found
  const Text current = store.ReadRaw(section, N().password, Text());
  Text opened;
  if (PasswordSeal::IsSealed(current) && seal->Open(current, opened) && opened == plain) return current;
  Text sealed = seal->Seal(plain, notes.mayCreateKey);
  if (!sealed.empty()) return sealed;
  // No usable key: no new clear text is written. A plain value the file
  // already holds for this section stays; anything else is left out and the
  // save says so.
  if (current == plain) return current;
  notes.passwordsLeftOut.push_back(SiteLabel(site));
  return Text();
}

void WriteSite(ConfigStore& store, int n, const SiteConfig& site, PasswordSeal* seal, SaveNotes& notes) {
  const Text section = SectionOf(n);
  store.SetSection(section);
  const auto& keys = N().keys;
  for (std::size_t i = 0; i < std::size(kSiteKeys); ++i) {
    const SiteKey& key = kSiteKeys[i];
    switch (key.kind) {
      case Kind::Text: {
        const Text& value = site.*std::get<Text SiteConfig::*>(key.field);
        if (keys[i] == N().password) {
          store.WriteText(keys[i], StoredPassword(store, section, site, seal, notes));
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

Text NameSites(const TextList& labels) {
  if (labels.size() > 10) return std::to_string(labels.size()) + Gb(" 个站点");
  Text out;
  for (const Text& label : labels) out += (out.empty() ? Text() : Gb("、")) + label;
  return out;
}

bool WriteSiteList(ConfigStore& store, const SiteList& list, PasswordSeal* seal, int currentRow,
                   TextList* passwordsLeftOut, bool changedOnly) {
  // A copy: the store lets the window process events while it writes, and a
  // handler run then must not change what this save walks through.
  std::vector<SiteConfig> sites;
  sites.reserve(static_cast<std::size_t>(list.Count()));
  for (const SiteRecord& record : list) sites.push_back(record.config);
  const std::uint64_t revision = list.Revision();
  const bool main = IsMain(store, list);
  // Sections known to hold their records can be left alone.
  const bool incremental = changedOnly && main && MainSectionsRevision().has_value();
  const std::vector<SiteConfig>& stored = StoredMainSites();

  SaveNotes notes;
  if (seal != nullptr) {
    // A new key could open none of the sealed values already there: it is
    // made only when there are none.
    for (std::size_t i = 0; i < sites.size() && notes.mayCreateKey; ++i) {
      if (PasswordSeal::IsSealed(sites[i].password) ||
          PasswordSeal::IsSealed(store.ReadRaw(SectionOf(static_cast<int>(i) + 1), N().password, Text())))
        notes.mayCreateKey = false;
    }
  }
  store.BeginUpdate();
  store.SetSection(N().header);
  store.WriteNumber(N().count, static_cast<double>(sites.size()));
  store.WriteNumber(N().current, currentRow);
  std::vector<std::size_t> withoutPassword;  // sites whose password was left out
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (incremental && i < stored.size() && stored[i] == sites[i]) continue;
    const std::size_t leftOutBefore = notes.passwordsLeftOut.size();
    WriteSite(store, static_cast<int>(i) + 1, sites[i], seal, notes);
    if (notes.passwordsLeftOut.size() != leftOutBefore) withoutPassword.push_back(i);
  }
  if (main) {
    // The snapshot holds what the sections in memory hold (the file follows
    // them, at this update or, should it fail, at the next): a save run by a
    // handler while this update is under way starts from it. A password left
    // out is not there, so the next save tries it again.
    for (std::size_t i : withoutPassword) sites[i].password.clear();
    MainSectionsRevision() = revision;
    StoredMainSites() = std::move(sites);
  }
  const bool written = store.EndUpdate();
  if (passwordsLeftOut != nullptr) *passwordsLeftOut = std::move(notes.passwordsLeftOut);
  return written;
}

int ReadSiteList(ConfigStore& store, SiteList& list, PasswordSeal* seal, int* skippedDuplicates,
                 TextList* outOfRange) {
  store.SetSection(N().header);
  const double storedCount = store.ReadNumber(N().count, 0);
  const int current = ToInt32(store.ReadNumber(N().current, 0));
  // A count beyond the sections present (a damaged or hand-edited file)
  // means the sections present: a made-up site is no site.
  const int claimed = storedCount > 0 ? ToInt32(storedCount) : 0;
  int count = 0;
  while (count < claimed && store.HasSection(SectionOf(count + 1))) ++count;
  const bool inStepBefore = list.Empty() && IsMain(store, list);

  // Import: a site already in the list (same domain, admin folder and user)
  // is not added again.
  auto key = [](const SiteConfig& c) { return c.domain + '\0' + c.adminDirectory + '\0' + c.userName; };
  std::unordered_set<Text> present;
  if (skippedDuplicates != nullptr) {
    *skippedDuplicates = 0;
    for (const SiteRecord& record : list) present.insert(key(record.config));
  }

  list.Reserve(list.Count() + count);
  // One engine for the records of this load; it keeps each section's values
  // as stored, for the keys the next section lacks.
  SiteRecord working;
  std::vector<SiteConfig> asStored;
  if (outOfRange != nullptr) outOfRange->clear();
  for (int n = 1; n <= count; ++n) {
    store.SetSection(SectionOf(n));
    ReadSite(store, working.config, seal);
    if (skippedDuplicates != nullptr && !present.insert(key(working.config)).second) {
      ++*skippedDuplicates;
      continue;
    }
    if (inStepBefore) asStored.push_back(working.config);
    list.Append(working);
    // The list holds what a run would use, so the form shows it too.
    const Text label = SiteLabel(working.config);
    BoundSiteValues(list.Config(list.Count()), [&](const Text& line) {
      if (outOfRange != nullptr) outOfRange->push_back(label + Gb("：") + line);
    });
  }
  if (inStepBefore) {
    MainSectionsRevision() = list.Revision();
    // What the sections hold, so that the next edit writes the values
    // brought into range.
    StoredMainSites() = std::move(asStored);
  }
  return current;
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

void WriteSiteEnabled(ConfigStore& store, SiteList& list, int row, bool enabled, int currentRow) {
  if (row < 0 || row >= list.Count()) return;
  list.Config(row + 1).enabled = enabled;
  if (!IsMain(store, list) || MainSectionsRevision() != list.Revision()) {
    // The sections are numbered from an older order: renumber them first.
    WriteSiteList(store, list, &PasswordSeal::ForUser(), currentRow, nullptr, /*changedOnly=*/false);
    return;
  }
  store.SetSection(SectionOf(row + 1));
  store.WriteBool(N().enabled, enabled);
  if (std::vector<SiteConfig>& stored = StoredMainSites(); static_cast<std::size_t>(row) < stored.size())
    stored[static_cast<std::size_t>(row)].enabled = enabled;
}

bool SaveSettingsFile(ConfigStore& store, const StoredGlobalSettings& global, const SiteList& list, int currentRow,
                      Text& problem, const std::function<void(ConfigStore&)>& alsoWrite) {
  problem.clear();
  if (store.Path().empty()) return true;  // bound to no file (a window without settings): nothing to keep
  store.BeginUpdate();
  SaveGlobalSettings(store, global);
  if (alsoWrite) alsoWrite(store);
  TextList leftOut;
  const bool listWritten = WriteSiteList(store, list, &PasswordSeal::ForUser(), currentRow, &leftOut, false);
  const bool written = store.EndUpdate() && listWritten;
  if (!written) {
    problem = Gb("配置文件未能写入：") + store.Path() + "\r\n" + Gb("原因：") +
              (store.LastError().empty() ? Gb("未知") : store.LastError());
  }
  if (!leftOut.empty()) {
    if (!problem.empty()) problem += "\r\n\r\n";
    problem += Gb("以下站点的密码无法加密保存，未写入配置文件：") + NameSites(leftOut) + "\r\n" +
               PasswordSeal::ForUser().Problem();
  }
  return written && leftOut.empty();
}

}  // namespace pm
