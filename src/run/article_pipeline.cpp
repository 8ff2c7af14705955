#include "run/article_pipeline.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "platform/window_thread.h"
#include "run/article_source.h"
#include "run/article_steps.h"
#include "run/installation.h"
#include "run/site_worker.h"
#include "text/word_segmenter.h"
#include "twcms/article_search.h"
#include "twcms/publish.h"

namespace pm {
namespace {

constexpr int kAttempts = 3;
constexpr int kFailuresPerPass = 5;
// "_2" and "_3" first, then six random ones, so ten articles whose aliases
// collide all find one that is free.
constexpr int kNumberedSuffixes = 2;
constexpr int kAliasSuffixes = 8;

// How long a site may still store a post whose answer it lost: twice the
// post's own time limit (the site goes on with a request whose client has
// given up, and it may have started it late).
std::int64_t LateStoreMs(const ArticleDraft& draft) { return 2000LL * PostTimeLimitSeconds(draft); }

// The site's answers that say the alias is in use (by an article, a
// category, a reserved word, the tag or the comment address).
bool AliasInUse(const Text& answer) {
  static const Text kInUse[] = {Gb("已经被其它内容别名使用"), Gb("已经被其它分类别名使用"), Gb("不允许使用保留关键词"),
                                Gb("已经被标签URL使用"), Gb("已经被评论URL使用")};
  for (const Text& text : kInUse)
    if (FindChars(answer, text) != std::string_view::npos) return true;
  return false;
}

// What the site said, for the log: the "msg" of its answer, else the
// answer's start, on one line.
Text SiteMessage(const Text& answer) {
  std::string_view text = answer;
  if (const std::size_t msg = text.find("\"msg\":\""); msg != std::string_view::npos) {
    text.remove_prefix(msg + 7);
    text = text.substr(0, text.find('"'));
  }
  Text line;
  for (std::size_t pos = 0, chars = 0; pos < text.size() && chars < 120; ++chars) {
    const std::size_t len = CharLength(text, pos);
    const char c = text[pos];
    line.append(len == 1 && (c == '\r' || c == '\n' || c == '\t') ? std::string_view(" ") : text.substr(pos, len));
    pos += len;
  }
  return line;
}

Text AliasSuffix(int n) {
  if (n <= kNumberedSuffixes) return "_" + std::to_string(n + 1);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  Text suffix = "_";
  for (int i = 0; i < 6; ++i) suffix += kChars[RandomBetween(0, 35)];
  return suffix;
}

// A line of the article's: kept with its other lines while it holds them,
// else logged at once.
void Say(RunContext& run, int position, PreparedArticle& article, const Text& line) {
  std::unique_lock lock(run.Run(position).heldLinesMutex);
  if (article.holdLines) {
    article.lines.push_back(line);
    return;
  }
  lock.unlock();
  run.log.LogLine(position, line);
}

// The publish record could not be written: the site stops posting, and the
// run fails.
void RecordFailed(RunContext& run, int position, PreparedArticle& article) {
  static const Text kFailed = Gb("发布记录无法写入，本站点停止发布："), kFailed2 = Gb("，原因：");
  SiteRun& site = run.Run(position);
  site.recordFailed = true;
  site.stopRequested.store(true);
  const Text line = kFailed + site.record.path() + kFailed2 + site.record.LastError();
  NoteSiteFailure(site, line);
  Say(run, position, article, line);
}

enum class Look { Before, Check };

// Looks for the article's post on the site under `title`. A site whose
// pages cannot be read leaves it unknown: a post then could be the second
// copy, so none goes out until a later look can tell.
ArticleSearch LookOnSite(RunContext& run, int position, PreparedArticle& article, const Text& title, int olderThanId,
                         Look look = Look::Before) {
  static const Text kFound = Gb("站点上已有该文章，不再重复发布："), kNotFound = Gb("站点上没有找到该文章：");
  static const Text kUnreadable = Gb("无法读取站点的文章列表或编辑页，不知该文章是否已在站点上，本次不再发布，文件保留：");
  static const Text kChecked = Gb("发布后核对：站点上已有该文章："),
                    kNotChecked = Gb("发布后核对：站点上没有找到该文章，按失败处理，文件保留："),
                    kCheckUnreadable = Gb("发布后核对：无法读取站点的文章列表或编辑页，按失败处理，文件保留：");
  SiteRun& site = run.Run(position);
  const ArticleLookup lookup =
      FindPostedArticle(site.session, title, article.draft.content, article.draft.categoryId, olderThanId);
  site.newestArticleId = std::max(site.newestArticleId, lookup.newestId);
  const bool check = look == Look::Check;
  switch (lookup.result) {
    case ArticleSearch::Found: Say(run, position, article, (check ? kChecked : kFound) + title); break;
    case ArticleSearch::NotFound: Say(run, position, article, (check ? kNotChecked : kNotFound) + title); break;
    case ArticleSearch::Unreadable:
      Say(run, position, article, (check ? kCheckUnreadable : kUnreadable) + title);
      break;
  }
  return lookup.result;
}

// How much longer the site may still store a post of the article's content
// whose answer was lost: in this run (on the steady clock), or in a run
// before (on the wall clock, from the time the note keeps; a clock set back
// never makes it longer than the whole time). 0 when there is none.
std::int64_t LateStoreLeftMs(RunContext& run, int position, const PreparedArticle& article) {
  SiteRun& site = run.Run(position);
  const std::int64_t whole = LateStoreMs(article.draft);
  if (const auto lost = site.lostAnswers.find(article.hash); lost != site.lostAnswers.end())
    return std::max<std::int64_t>(lost->second + whole - UptimeMs(), 0);
  const std::int64_t lostAt = site.record.LostAt(article.hash);
  if (lostAt <= 0) return 0;
  return std::clamp<std::int64_t>(lostAt + whole - TheClock().WallMs(), 0, whole);
}

// Before a post of content whose answer was lost: the time the site may
// still store it is waited out. False when the run or the site was stopped
// meanwhile.
bool WaitOutLateStore(RunContext& run, int position, PreparedArticle& article, const Text& title) {
  static const Text kWaiting = Gb("站点未答复上次发布，等待 "), kWaiting2 = Gb(" 秒后再查找该文章：");
  SiteRun& site = run.Run(position);
  const std::int64_t left = LateStoreLeftMs(run, position, article);
  if (left > 0) {
    Say(run, position, article, kWaiting + std::to_string((left + 999) / 1000) + kWaiting2 + title);
    RunWait(left, &run.state.stop, PumpServesThisThread() ? &run : nullptr);
  }
  return !run.state.stop.load() && !site.stopRequested.load();
}

// Unknown: the site's pages could not tell whether the post is there.
// NotSent: the run was stopped while another program held the
// installation's lock.
enum class PostOutcome { Published, Found, Refused, Lost, Unknown, NotSent };

PostOutcome OutcomeOfLook(ArticleSearch result, PostOutcome notFound) {
  switch (result) {
    case ArticleSearch::Found: return PostOutcome::Found;
    case ArticleSearch::Unreadable: return PostOutcome::Unknown;
    case ArticleSearch::NotFound: break;
  }
  return notFound;
}

// Posts the draft, holding its installation's lock. An alias that the site
// finds in use is no fault of the article: the post goes again at once with
// a suffix. A lost answer (a time-out, a dropped connection, an empty body)
// is followed by a look at the site, and so is the first "in use", which the
// post's own earlier copy may have caused; `lookedUp` says one was made.
PostOutcome PostDraft(RunContext& run, int position, PreparedArticle& article, int& suffixesUsed, bool& lookedUp,
                      int olderThanId) {
  static const Text kRefused = Gb("站点拒绝发布：");
  static const Text kRetryAlias = Gb("别名已被占用，改用别名 "), kRetryAliasEnd = Gb(" 重新发布");
  static const Text kBusy = Gb("另一个程序正在向同一站点发布，等它发完再发布：");
  SiteRun& site = run.Run(position);
  ArticleDraft& draft = article.draft;
  const auto wait = [&](int ms) {
    return RunWait(ms, &run.state.stop, PumpServesThisThread() ? &run : nullptr) && !site.stopRequested.load();
  };
  const auto busy = [&] { Say(run, position, article, kBusy + draft.title); };
  Text answer;
  bool published = false;
  {
    PostingGuard guard(*site.postingLock, wait, busy);
    if (!guard.held()) return PostOutcome::NotSent;
    published = article.encoded ? SendArticlePost(site.session, article.post, &answer)
                                : PublishArticle(site.session, draft, &answer);
  }
  // A repeat or another alias makes its post afresh.
  article.encoded = false;
  for (;;) {
    if (published) return PostOutcome::Published;
    if (answer.empty()) {
      site.lostAnswers[article.hash] = UptimeMs();
      // A later run waits out the rest of the time from the note.
      if (!site.record.MarkLost(article.hash)) RecordFailed(run, position, article);
      lookedUp = true;
      // A stop cut the post off, and would cut the look off as well: the
      // next run looks.
      if (run.state.stop.load() || site.stopRequested.load()) return PostOutcome::Lost;
      return OutcomeOfLook(LookOnSite(run, position, article, draft.title, olderThanId), PostOutcome::Lost);
    }
    Say(run, position, article, kRefused + SiteMessage(answer));
    if (draft.alias.empty() || !AliasInUse(answer)) return PostOutcome::Refused;
    if (!lookedUp) {
      lookedUp = true;
      const PostOutcome looked =
          OutcomeOfLook(LookOnSite(run, position, article, draft.title, olderThanId), PostOutcome::Refused);
      if (looked != PostOutcome::Refused) return looked;
    }
    if (suffixesUsed >= kAliasSuffixes) return PostOutcome::Refused;
    ++suffixesUsed;
    draft.alias = article.alias + AliasSuffix(suffixesUsed);
    Say(run, position, article, kRetryAlias + draft.alias + kRetryAliasEnd);
    PostingGuard guard(*site.postingLock, wait, busy);
    if (!guard.held()) return PostOutcome::NotSent;
    published = PublishArticle(site.session, draft, &answer);
  }
}

// The first `count` characters of a text on one line.
Text Preview(const Text& text, std::size_t count) {
  Text out;
  for (std::size_t pos = 0; pos < text.size() && count > 0; --count) {
    const std::size_t len = CharLength(text, pos);
    if (len == 1 && (text[pos] == '\r' || text[pos] == '\n' || text[pos] == '\t')) {
      out += ' ';
    } else {
      out.append(text, pos, len);
    }
    pos += len;
  }
  return out;
}

// A dry run's line for an article: what would go out.
void LogPreview(RunContext& run, int position, PreparedArticle& article) {
  const Text& path = article.file.path;
  const ArticleDraft& draft = article.draft;
  static const Text kFile = Gb("预览：文件 "), kTitle = Gb(" | 标题 "), kAlias = Gb(" | 别名 "),
                    kKeywords = Gb(" | 关键词 "), kTags = Gb(" | 标签 "), kAuthor = Gb(" | 作者 "),
                    kCategory = Gb(" | 分类 "), kBody = Gb(" | 正文 ");
  Say(run, position, article,
      kFile + path + kTitle + draft.title + kAlias + draft.alias + kKeywords + draft.seoKeywords + kTags + draft.tags +
          kAuthor + draft.author + kCategory + std::to_string(draft.categoryId) + kBody + Preview(draft.content, 100));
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
  PostToWindowThread([sites, position, flags] {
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

PreparedArticle PrepareArticle(RunContext& run, int position) {
  static const Text kSkipped = Gb("本站点已发布过此文章，跳过：");
  PreparedArticle article;
  SiteRun& site = run.Run(position);
  const SiteConfig& config = site.site;
  if (!config.enabled || site.finished.load()) return article;

  if (!site.record.IsOpen())
    site.record.Open(run.programDir, PublishRecordName(config), run.state.dryRun, SiteLabel(config));

  // Files the site already has are passed over within this step, so a
  // resumed run does not spend a cycle or a pause on each of them.
  std::string bytes;
  Text text;
  for (;;) {
    ++site.cursor;
    if (site.cursor > site.fileCount || run.state.stop.load() || site.stopRequested.load()) {
      site.filesUsedUp = site.cursor > site.fileCount;
      article.kind = PreparedArticle::Kind::EndOfSite;
      return article;
    }
    article.file = site.files[static_cast<std::size_t>(site.articleDeck.Draw(1, site.fileCount)) - 1];
    int mode = config.fileEncoding;
    // A later pass passes over the files this run has posted already,
    // without a word: those are no skipped ones.
    if (site.postedFiles.count(article.file.native) > 0) continue;
    text = ReadArticleText(article.file, mode, bytes, article.outOfDescriptors);
    article.hash = ContentHash(bytes);
    if (!config.skipPublished || bytes.empty() || !site.record.Holds(article.hash)) break;
    ++site.skippedCount;
    article.lines.push_back(kSkipped + article.file.path);
  }
  article.size = static_cast<std::int64_t>(bytes.size());
  Text body = BodyOf(text);
  if (body.empty()) {
    article.kind = PreparedArticle::Kind::Missing;
    return article;
  }
  article.kind = PreparedArticle::Kind::Post;

  Text title = TitleFromPath(article.file.path);
  if (config.firstLineAsTitle) TakeFirstLineAsTitle(title, body);
  if (config.paragraphTags) body = WithParagraphTags(body);

  ArticleDraft& draft = article.draft;
  if (config.keywordMethod == kMethodSegmentation && config.tagMethod == kMethodSegmentation) {
    // Both from the same text: one count of its words serves both, each
    // taking the head of the same ranking.
    const int keywordCount = EffectiveWordCount(RandomBetween(config.keywordCountMin, config.keywordCountMax));
    const int tagCount = EffectiveWordCount(RandomBetween(config.tagCountMin, config.tagCountMax));
    const TextList ranked = Split(TopWords(body + title, std::max(keywordCount, tagCount)), ",");
    draft.seoKeywords = JoinHead(ranked, keywordCount);
    draft.tags = JoinHead(ranked, tagCount);
  } else {
    draft.seoKeywords = ChoosePhrases(config.keywordMethod, config.keywordCountMin, config.keywordCountMax,
                                      site.keywordList, site.keywordDeck, title, body);
    draft.tags = ChoosePhrases(config.tagMethod, config.tagCountMin, config.tagCountMax, site.tagList, site.tagDeck,
                               title, body);
  }
  draft.author = site.authorList.empty() ? config.domain
                                         : site.authorList[static_cast<std::size_t>(site.authorDeck.Draw(
                                                               1, static_cast<int>(site.authorList.size()))) -
                                                           1];
  if (!TakeCategoryMarker(title, draft.categoryId) && !site.categoryIds.empty())
    draft.categoryId = site.categoryIds[static_cast<std::size_t>(
                                            site.categoryDeck.Draw(1, static_cast<int>(site.categoryIds.size()))) -
                                        1];
  switch (config.aliasMode) {
    case kAliasTitleInitials: article.alias = AliasFromTitle(title); break;
    case kAliasRandomLetters: article.alias = RandomLetters(config.aliasLettersMin, config.aliasLettersMax); break;
    default: break;
  }

  article.title = title;
  draft.title = std::move(title);
  draft.content = std::move(body);
  draft.alias = article.alias;
  draft.source = config.source;
  draft.viewsMin = config.viewCountMin;
  draft.viewsMax = config.viewCountMax;
  draft.flags = AttributeFlags{config.recommend, config.hot, config.headline, config.featured, config.slide};
  draft.randomAttributes = config.randomAttributes;
  draft.localiseRemoteImages = config.localiseRemoteImages;
  draft.autoThumbnail = config.autoThumbnail;
  if (!run.state.dryRun && !draft.autoThumbnail) {
    article.post = EncodeArticlePost(site.session, draft);
    article.encoded = true;
  }
  return article;
}

bool ArticleIsDue(RunContext& run, int position, PreparedArticle& article, bool ahead) {
  SiteRun& site = run.Run(position);
  if (article.kind == PreparedArticle::Kind::None || site.finished.load()) {
    article.kind = PreparedArticle::Kind::None;
    return false;
  }
  if (run.state.stop.load() || site.stopRequested.load()) article.kind = PreparedArticle::Kind::EndOfSite;
  // Only a site of the run deletes files between the reading and the post:
  // one deleted by anybody else goes out as it was read.
  if (ahead && run.state.filesDeleted && article.kind == PreparedArticle::Kind::Post &&
      !ArticleFileExists(article.file))
    article.kind = PreparedArticle::Kind::Missing;
  return article.kind == PreparedArticle::Kind::Post;
}

void LogHeldLines(RunContext& run, int position, PreparedArticle& article) {
  for (const Text& line : article.lines) run.log.LogLine(position, line);
  article.lines.clear();
}

void ReleaseHeldLines(RunContext& run, int position, PreparedArticle& article) {
  // Under the lock: a line the sending thread says meanwhile follows these.
  std::lock_guard lock(run.Run(position).heldLinesMutex);
  LogHeldLines(run, position, article);
  article.holdLines = false;
}

void NoteBeforeItsTurn(RunContext& run, int position, PreparedArticle& article) {
  SiteRun& site = run.Run(position);
  if (run.state.dryRun || article.kind != PreparedArticle::Kind::Post || !site.record.MaybeSent(article.hash).empty())
    return;
  if (site.record.MarkSending(article.hash, article.draft.title)) {
    article.noted = true;
  } else {
    RecordFailed(run, position, article);  // its turn finds the site stopped
  }
}

void SettleUnsentArticle(RunContext& run, int position, PreparedArticle& article) {
  static const Text kMissing = Gb("文章不存在：");
  static const Text kNoDescriptors = Gb("文章无法打开，打开的文件数已达上限（文件保留）：");
  if (article.noted) {
    article.noted = false;
    if (!run.Run(position).record.Withdraw(article.hash)) RecordFailed(run, position, article);
  }
  LogHeldLines(run, position, article);
  switch (article.kind) {
    case PreparedArticle::Kind::EndOfSite: FinishSite(run, position); break;
    case PreparedArticle::Kind::Missing:
      run.Run(position).unsettled.insert(article.file.native);
      run.log.LogLine(position, (article.outOfDescriptors ? kNoDescriptors : kMissing) + article.file.path);
      break;
    case PreparedArticle::Kind::None:
    case PreparedArticle::Kind::Post: break;
  }
}

bool SendArticle(RunContext& run, int position, PreparedArticle& article) {
  ArticleDraft& draft = article.draft;
  if (run.state.dryRun) {
    LogPreview(run, position, article);
    return true;
  }
  SiteRun& site = run.Run(position);
  if (!site.postingLock) site.postingLock = PostingLock(InstallationKey(site.site));
  // Every article the site shows now is older than this post.
  const int olderThanId = site.newestArticleId;
  bool published = false, found = false;
  // An answer of this content's post was lost (now or before): its note
  // stays, as the site may yet store that post.
  bool lost = false;
  int suffixesUsed = 0;
  bool lookedUp = false;
  auto settle = [&] {
    site.unsettled.insert(article.file.native);
    return false;
  };

  // A post of this content may be on its way: its answer lost (in this run
  // or one before), or the run that sent it died before recording it. The
  // site is asked at once, and once more when the time it may still store
  // that post has not run out.
  const Text maybeSent = article.noted ? Text() : site.record.MaybeSent(article.hash);
  if (!maybeSent.empty()) {
    lost = lookedUp = true;
    ArticleSearch looked = LookOnSite(run, position, article, maybeSent, 0);
    if (looked == ArticleSearch::NotFound && LateStoreLeftMs(run, position, article) > 0) {
      if (!WaitOutLateStore(run, position, article, maybeSent)) return settle();
      looked = LookOnSite(run, position, article, maybeSent, 0);
    }
    if (looked == ArticleSearch::Unreadable) return settle();
    if (looked == ArticleSearch::Found) {
      published = found = true;
      draft.title = maybeSent;
    }
  }
  if (!published && !article.noted && !site.record.MarkSending(article.hash, draft.title)) {
    RecordFailed(run, position, article);
    return settle();
  }
  for (int attempt = 1; attempt <= kAttempts && !published; ++attempt) {
    // Never a second post while the first may yet be stored.
    if (attempt > 1 && site.lostAnswers.count(article.hash) > 0) {
      if (!WaitOutLateStore(run, position, article, draft.title)) break;
      const ArticleSearch looked = LookOnSite(run, position, article, draft.title, olderThanId);
      if (looked == ArticleSearch::Unreadable) break;
      if (looked == ArticleSearch::Found) {
        published = found = true;
        break;
      }
    }
    const PostOutcome outcome = PostDraft(run, position, article, suffixesUsed, lookedUp, olderThanId);
    published = outcome == PostOutcome::Published || outcome == PostOutcome::Found;
    found = outcome == PostOutcome::Found;
    lost = lost || outcome == PostOutcome::Lost || outcome == PostOutcome::Found || outcome == PostOutcome::Unknown;
    if (published || outcome == PostOutcome::Unknown || run.state.stop.load() || site.finished.load() ||
        site.stopRequested.load() || attempt == kAttempts || !run.Switches().retryOnFailure)
      break;
    RunWait(100, nullptr, &run);
  }
  if (site.site.randomAttributes) StoreDrawnFlags(run, position, draft.flags);
  // "发布完成" alone is taken on trust unless the site is to be checked.
  if (published && !found && site.site.checkAfterPost &&
      LookOnSite(run, position, article, draft.title, olderThanId, Look::Check) != ArticleSearch::Found) {
    published = false;
    lost = true;  // the note stays: the site said it stored the post
  }
  if (!published) {
    // A refused post stored nothing; only a post whose answer was lost may
    // still be on the site.
    if (!lost && !site.record.Withdraw(article.hash)) RecordFailed(run, position, article);
    return settle();
  }
  site.lostAnswers.erase(article.hash);
  site.unsettled.erase(article.file.native);
  site.postedFiles.insert(article.file.native);
  // Here, not when the outcome is booked: the next site's article may be
  // this very file (sites that share a folder), and it looks for it as soon
  // as this step has ended.
  if (site.site.deletePublishedFiles) DeleteArticleFile(article.file);
  return true;
}

namespace {

// The record line of a post that went out. Written when the post is booked,
// not between the posts of a synchronous round, where its file work would
// hold up the next site's post: the post's pending note, written before it
// went, stands for it until then, so a run that dies in between has the
// next run ask the site before that content goes out again.
void RecordPost(RunContext& run, int position, PreparedArticle& article) {
  const ArticleDraft& draft = article.draft;
  if (!run.Run(position).record.Append(PublishRecordLine{{}, article.file.path, article.size, article.hash,
                                                         draft.title, draft.alias, draft.categoryId}))
    RecordFailed(run, position, article);
}

}  // namespace

bool BookArticle(RunContext& run, int position, PreparedArticle& article, bool published, bool synchronous) {
  static const Text kPublished = Gb("已成功更新 "), kPublished2 = Gb(" 篇文章[分类:");
  static const Text kFailed = Gb("更新失败："), kFailed2 = Gb("[分类:");
  LogHeldLines(run, position, article);
  SiteRun& site = run.Run(position);
  const SiteConfig& config = site.site;
  const int categoryId = article.draft.categoryId;
  if (published && !run.state.dryRun) RecordPost(run, position, article);
  if (published) {
    ++site.successCount;
    site.progress.CountPost(true);
    site.consecutiveFailures = 0;
    run.state.publishedTotal.fetch_add(1);
    if (!run.state.dryRun) {
      run.log.LogLine(position,
                      kPublished + std::to_string(site.successCount) + kPublished2 + std::to_string(categoryId) + "]");
    }
    const int quota = run.Quota(config);
    if (quota >= 1 && site.successCount >= quota) {
      site.quotaReached = true;
      FinishSite(run, position);
    }
  } else {
    run.state.failedTotal.fetch_add(1);
    site.progress.CountPost(false);
    const Text line = kFailed + article.title + kFailed2 + std::to_string(categoryId) + "]";
    run.log.LogLine(position, line);
    NoteSiteFailure(site, line, /*post=*/true);
    if (++site.consecutiveFailures >= kFailuresPerPass) {
      site.consecutiveFailures = 0;
      return false;
    }
  }

  // A preview has nothing to pace.
  if (!synchronous && !run.state.dryRun) {
    const int pause =
        RandomBetween(static_cast<int>(config.intervalMin * 1000), static_cast<int>(config.intervalMax * 1000));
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

bool PublishNextArticle(RunContext& run, int position, bool synchronous) {
  PreparedArticle article = PrepareArticle(run, position);
  if (!ArticleIsDue(run, position, article, /*ahead=*/false)) {
    SettleUnsentArticle(run, position, article);
    return true;
  }
  LogHeldLines(run, position, article);
  const bool published = SendArticle(run, position, article);
  return BookArticle(run, position, article, published, synchronous);
}

}  // namespace pm
