#include "run/article_pipeline.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"
#include "platform/toolkit.h"
#include "run/article_source.h"
#include "run/article_steps.h"
#include "run/site_worker.h"
#include "run/word_segmenter.h"
#include "twcms/publish.h"

namespace pm {
namespace {

constexpr int kAttempts = 3;
constexpr int kFailuresPerPass = 5;
constexpr int kAliasSuffixes = 2;  // "_2" and "_3"

// The site's answer when the alias is already taken by another post.
bool AliasTaken(const Text& answer) {
  static const Text kTaken = Gb("已经被其它内容别名使用");
  return FindChars(answer, kTaken) != std::string_view::npos;
}

// Posts the draft. An alias the program made up that the site finds taken
// is no fault of the article: the post goes again at once with "_2", then
// "_3", appended.
bool PostDraft(RunContext& run, int position, ArticleDraft& draft, int& suffixesUsed) {
  static const Text kRetryAlias = Gb("别名已被其它内容使用，改用别名 "), kRetryAliasEnd = Gb(" 重新发布");
  SiteRun& site = run.Run(position);
  Text answer;
  bool published = PublishArticle(site.session, draft, &answer);
  while (!published && !draft.alias.empty() && suffixesUsed < kAliasSuffixes && AliasTaken(answer)) {
    ++suffixesUsed;
    draft.alias = site.alias + "_" + std::to_string(suffixesUsed + 1);
    run.log.LogLine(position, kRetryAlias + draft.alias + kRetryAliasEnd);
    published = PublishArticle(site.session, draft, &answer);
  }
  return published;
}

// TopWords takes a count below 1 as 5.
int EffectiveWordCount(int n) { return n < 1 ? 5 : n; }

// The first `n` entries joined by ",".
Text JoinHead(const TextList& words, int n) {
  Text out;
  for (std::size_t i = 0; i < words.size() && static_cast<int>(i) < n; ++i) {
    if (words[i].empty()) continue;
    if (!out.empty()) out += ',';
    out += words[i];
  }
  return out;
}

// Drawn attribute flags replace the record's settings, on the window's
// thread, which owns the records.
void StoreDrawnFlags(RunContext& run, int position, const AttributeFlags& flags) {
  SiteList* sites = &run.sites;
  ui::Ui().PostToWindowThread([sites, position, flags] {
    if (position < 1 || position > sites->Count()) return;
    SiteConfig& config = sites->Config(position);
    config.recommend = flags.recommend;
    config.hot = flags.hot;
    config.headline = flags.headline;
    config.featured = flags.featured;
    config.slide = flags.slide;
  });
}

}  // namespace

bool PublishNextArticle(RunContext& run, int position, bool synchronous) {
  static const Text kMissing = Gb("文章不存在：");
  static const Text kPublished = Gb("已成功更新 "), kPublished2 = Gb(" 篇文章[分类:");
  static const Text kFailed = Gb("更新失败："), kFailed2 = Gb("[分类:");

  SiteRun& site = run.Run(position);
  const SiteConfig& config = site.site;
  if (!config.enabled || site.finished.load()) return true;

  ++site.cursor;
  if (site.cursor > site.fileCount || run.state.stop.load() || site.stopRequested.load()) {
    FinishSite(run, position);
    return true;
  }

  const Text path = site.files[static_cast<std::size_t>(site.articleDeck.Draw(1, site.fileCount)) - 1];
  int mode = config.fileEncoding;
  Text body = BodyOf(ReadArticleText(path, mode));
  if (body.empty()) {
    run.log.LogLine(position, kMissing + path);
    return true;
  }

  Text title = TitleFromPath(path);
  if (config.firstLineAsTitle) TakeFirstLineAsTitle(title, body);
  if (config.paragraphTags) body = WithParagraphTags(body);

  if (config.keywordMethod == kMethodSegmentation && config.tagMethod == kMethodSegmentation) {
    // Both from the same text: one count of its words serves both, each
    // taking the head of the same ranking.
    const int keywordCount = EffectiveWordCount(RandomBetween(config.keywordCountMin, config.keywordCountMax));
    const int tagCount = EffectiveWordCount(RandomBetween(config.tagCountMin, config.tagCountMax));
    const TextList ranked = Split(TopWords(body + title, std::max(keywordCount, tagCount)), ",");
    site.keywords = JoinHead(ranked, keywordCount);
    site.tags = JoinHead(ranked, tagCount);
  } else {
    site.keywords = ChoosePhrases(config.keywordMethod, config.keywordCountMin, config.keywordCountMax,
                                  site.keywordList, site.keywordDeck, title, body);
    site.tags = ChoosePhrases(config.tagMethod, config.tagCountMin, config.tagCountMax, site.tagList,
                              site.tagDeck, title, body);
  }
  site.author = site.authorList.empty()
                    ? config.domain
                    : site.authorList[static_cast<std::size_t>(
                                          site.authorDeck.Draw(1, static_cast<int>(site.authorList.size()))) -
                                      1];
  site.categoryId = 0;
  if (!TakeCategoryMarker(title, site.categoryId) && !site.categoryIds.empty())
    site.categoryId = site.categoryIds[static_cast<std::size_t>(
                                           site.categoryDeck.Draw(1, static_cast<int>(site.categoryIds.size()))) -
                                       1];
  switch (config.aliasMode) {
    case kAliasTitleInitials: site.alias = AliasFromTitle(title); break;
    case kAliasRandomLetters: site.alias = RandomLetters(config.aliasLettersMin, config.aliasLettersMax); break;
    default: site.alias.clear(); break;
  }

  ArticleDraft draft;
  draft.categoryId = site.categoryId;
  draft.title = title;
  draft.content = std::move(body);
  draft.alias = site.alias;
  draft.tags = site.tags;
  draft.author = site.author;
  draft.seoKeywords = site.keywords;
  draft.source = config.source;
  draft.viewsMin = config.viewCountMin;
  draft.viewsMax = config.viewCountMax;
  draft.flags = AttributeFlags{config.recommend, config.hot, config.headline, config.featured, config.slide};
  draft.randomAttributes = config.randomAttributes;
  draft.localiseRemoteImages = config.localiseRemoteImages;
  draft.autoThumbnail = config.autoThumbnail;

  bool published = false;
  int suffixesUsed = 0;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    published = PostDraft(run, position, draft, suffixesUsed);
    if (published || run.state.stop.load() || site.finished.load() || attempt == kAttempts ||
        !run.Switches().retryOnFailure)
      break;
    RunWait(100, nullptr, &run);
  }
  if (config.randomAttributes) StoreDrawnFlags(run, position, draft.flags);

  if (published) {
    ++site.successCount;
    site.consecutiveFailures = 0;
    run.state.publishedTotal.fetch_add(1);
    run.log.LogLine(position,
                    kPublished + std::to_string(site.successCount) + kPublished2 + std::to_string(site.categoryId) + "]");
    if (config.deletePublishedFiles) DeleteArticleFile(path);
    const int quota = run.Quota(config);
    if (quota >= 1 && site.successCount >= quota) FinishSite(run, position);
  } else {
    run.state.failedTotal.fetch_add(1);
    run.log.LogLine(position, kFailed + title + kFailed2 + std::to_string(site.categoryId) + "]");
    if (++site.consecutiveFailures >= kFailuresPerPass) {
      site.consecutiveFailures = 0;
      return false;
    }
  }

  if (!synchronous) {
    const int pause = RandomBetween(static_cast<int>(config.intervalMin * 1000),
                                    static_cast<int>(config.intervalMax * 1000));
    // The pause also ends when the site has finished: it would only hold up
    // the end of the site's thread.
    const std::int64_t end = UptimeMs() + pause;
    while (!run.state.stop.load() && !site.finished.load() && UptimeMs() < end) {
      if (PumpServesThisThread()) ProcessPendingEvents();
      SleepMs(std::min<std::int64_t>(10, end - UptimeMs()));
    }
  }
  return true;
}

}  // namespace pm
