#pragma once
// The site record, the in-memory site list and the run-wide settings.
//
// A `SiteConfig` is everything stored for one site, a plain value copied
// whole. The `SiteList` holds the records of the main window's site list box
// `列表框` in its row order (record n is row n-1); each record travels with
// its own HTTP engine and run state, which are never stored.
//
// Threads: the list is changed on the window's thread only. During a run the
// editing controls are disabled, so workers may read records (and use their
// engines and run states) without a lock; they never add, remove or move.
#include <cstdint>
#include <memory>
#include <vector>

#include "net/http_engine.h"
#include "platform/text.h"

namespace pm {

struct AdminSession;

// Item indexes of the site form's combo boxes and radio group.
enum KeywordMethod : std::int32_t {
  kMethodRandomPhrases = 0,  // "随机词组"
  kMethodSegmentation = 1,   // "自动分词"
  kMethodTitle = 2,          // "使用标题"
  kMethodEmpty = 3,          // "留空内容"
};
enum AliasMode : std::int32_t {
  kAliasDefault = 0,        // 单选框默认地址
  kAliasTitleInitials = 1,  // 单选框标题首拼
  kAliasRandomLetters = 2,  // 单选框随机字母
};
enum FileEncoding : std::int32_t {
  kFileAuto = 0,     // "自动识别"
  kFileGbk = 1,      // "GBK"
  kFileUtf8 = 2,     // "UTF-8"
  kFileUtf16Le = 3,  // "Unicode"
  kFileUtf16Be = 4,  // "Unicode BE"
};

// One site, fields in their stored order. Texts are GB18030. The defaults are
// those of an empty record (a load starts from it); the site form's defaults
// live in the form.
struct SiteConfig {
  bool enabled = false;
  Text userName;                  // as typed, not trimmed
  Text password;                  // as typed; plain in memory only
  Text domain;                    // NormaliseUrlPart'ed host[:port]
  std::int32_t siteEncoding = 0;  // 0 UTF-8, 1 GBK (SiteEncoding)
  Text adminDirectory;            // NormaliseUrlPart'ed; "admin" when empty
  Text keywordGroup;              // one phrase a line, CR LF between
  std::int32_t keywordCountMin = 0;
  std::int32_t keywordCountMax = 0;
  std::int32_t keywordMethod = 0;  // KeywordMethod
  Text tagGroup;                   // one phrase a line
  std::int32_t tagCountMin = 0;
  std::int32_t tagCountMax = 0;
  std::int32_t tagMethod = 0;  // KeywordMethod
  Text authorGroup;            // one name a line
  Text source;
  std::int32_t viewCountMin = 0;
  std::int32_t viewCountMax = 0;
  bool localiseRemoteImages = false;
  bool autoThumbnail = false;
  bool recommend = false;
  bool hot = false;
  bool headline = false;
  bool featured = false;
  bool slide = false;
  bool randomAttributes = false;
  std::int32_t aliasMode = 0;  // AliasMode
  std::int32_t aliasLettersMin = 0;
  std::int32_t aliasLettersMax = 0;
  std::string categoryTreeData;        // the tree's own serialisation; opaque here
  Text chosenCategoryIds;              // checked items' ids in tree order, "," between
  std::int32_t categorySelection = 0;  // index of the tree's selected item
  Text articleDirectory;
  Text fileFilter;
  float intervalMin = 0;  // seconds between two articles
  float intervalMax = 0;
  std::int32_t updateQuantity = 0;  // 0 or less: all files
  bool deletePublishedFiles = false;
  std::int32_t fileEncoding = 0;  // FileEncoding
  bool firstLineAsTitle = false;
  bool paragraphTags = false;
  bool useHttps = false;
  // Files whose content the site's publish record holds are not posted to
  // it again (选择框跳过已发布文章); kept after the fields above.
  bool skipPublished = false;
  // Every post is looked up on the site before its record line is written
  // and its file deleted; one the site does not show counts as failed
  // (选择框发布后核对).
  bool checkAfterPost = false;

  bool operator==(const SiteConfig&) const = default;
};

// domain + "(" + user name + ")": the row text of the site in `列表框`.
Text SiteLabel(const SiteConfig& site);

// A site's run state; the run defines it. A record without one has not run
// since it was added, modified or loaded.
struct SiteRun;

// A record with what travels with it in memory.
struct SiteRecord {
  SiteConfig config;
  HttpEngine engine;             // copies share one session (cookie jar)
  std::shared_ptr<SiteRun> run;  // null: fresh
};

// The admin session of a site: its login fields, the admin folder by the one
// rule for it (AdminDirectoryFromEntry: "admin" for an empty one), `engine`
// (its cookies are the session; pass a record's to share its session) and
// the access method asked before each request.
AdminSession SessionFor(const SiteConfig& site, HttpEngine engine = HttpEngine(),
                        AccessMethodProvider accessMethod = {});

// The ordered site records, addressed from 1 (row n-1 of `列表框` is record n).
// Keeping the rows in step is the callers' task (site_list_editing.h does it).
class SiteList {
 public:
  // The list of the main window, for the whole run of the program.
  static SiteList& Main();

  int Count() const { return static_cast<int>(records_.size()); }
  bool Empty() const { return records_.empty(); }
  // 1 <= n <= Count(); otherwise undefined.
  SiteRecord& At(int n) { return records_[static_cast<std::size_t>(n - 1)]; }
  const SiteRecord& At(int n) const { return records_[static_cast<std::size_t>(n - 1)]; }
  SiteConfig& Config(int n) { return At(n).config; }
  const SiteConfig& Config(int n) const { return At(n).config; }

  void Append(SiteRecord record);
  // A record with a fresh engine and run state.
  void Append(const SiteConfig& site);
  void Replace(int n, const SiteConfig& site);  // fresh engine and run state
  void Remove(int n);
  void Clear();
  // Whole records change places, engines and run states with them.
  void Swap(int a, int b);
  void Reserve(int count) { records_.reserve(static_cast<std::size_t>(count)); }

  // Counts the changes of positions (append, remove, clear, swap), so a
  // writer can tell whether stored site sections still match the positions.
  std::uint64_t Revision() const { return revision_; }

  std::vector<SiteRecord>::iterator begin() { return records_.begin(); }
  std::vector<SiteRecord>::iterator end() { return records_.end(); }
  std::vector<SiteRecord>::const_iterator begin() const { return records_.begin(); }
  std::vector<SiteRecord>::const_iterator end() const { return records_.end(); }

 private:
  std::vector<SiteRecord> records_;
  std::uint64_t revision_ = 0;
};

}  // namespace pm
