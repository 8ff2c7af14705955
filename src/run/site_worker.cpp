#include "run/site_worker.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/value_bounds.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"
#include "platform/window_thread.h"
#include "run/article_pipeline.h"
#include "run/article_steps.h"
#include "text/text_numbers.h"
#include "twcms/maintenance.h"

namespace pm {

TextList SplitGroup(const Text& text) {
  TextList list;
  if (text.empty()) return list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == Text::npos) {
      if (start < text.size()) list.push_back(text.substr(start));
      return list;
    }
    list.push_back(text.substr(start, end - start));
    start = end + 2;
    if (start == text.size()) return list;
  }
}

std::vector<int> ParseCategoryIds(const Text& text) {
  std::vector<int> ids;
  if (text.empty()) return ids;
  for (const Text& piece : Split(text, ",")) ids.push_back(IntegerOf(piece));
  return ids;
}

namespace {

// Names that are neither UTF-8 nor GB18030 stay in the listing, read with
// U+FFFD for the bytes that make no character; the operator is told once
// per listing, with the first of them.
void LogDamagedNames(RunContext& run, int position) {
  static const Text kDamaged = Gb(" 个文件的文件名含有无法识别的字节（既不是 UTF-8 也不是 GBK），以“"),
                    kDamaged2 = Gb("”代替，文件照常发布。例如：");
  static const Text kReplacement = Gb("\uFFFD");
  const SiteRun& site = run.Run(position);
  int damaged = 0;
  const ArticleFile* first = nullptr;
  for (const ArticleFile& file : site.files) {
    if (!file.nameDamaged) continue;
    if (damaged++ == 0) first = &file;
  }
  if (first != nullptr)
    run.log.LogLine(position, std::to_string(damaged) + kDamaged + kReplacement + kDamaged2 + first->path);
}

// The site's last stage as the window shows it, with the reasons of a
// failure: a site that never listed a file failed to prepare; a stop wins
// over falling short; otherwise the site failed when files are left that
// did not go out or it ended before its files or its quota did.
void ShowSiteEnd(RunContext& run, SiteRun& site) {
  static const Text kUnposted = Gb(" 篇文章未能发布"), kRecord = Gb("发布记录无法写入");
  constexpr std::size_t kReasonsShown = 3;
  TextList reasons(site.failures.begin(),
                   site.failures.begin() + static_cast<std::ptrdiff_t>(std::min(site.failures.size(), kReasonsShown)));
  const bool stopped = run.state.stop.load() || site.stopRequested.load();
  SiteStage stage = SiteStage::Finished;
  if (site.fileCount == 0 && (!reasons.empty() || !stopped)) {
    stage = SiteStage::Failed;
  } else if (stopped) {
    stage = SiteStage::Stopped;
  } else if (site.recordFailed || !site.unsettled.empty() || !(site.filesUsedUp || site.quotaReached)) {
    stage = SiteStage::Failed;
    if (reasons.empty() && site.recordFailed) reasons.push_back(kRecord);
    if (reasons.empty() && !site.unsettled.empty()) reasons.push_back(std::to_string(site.unsettled.size()) + kUnposted);
  }
  if (stage != SiteStage::Failed) reasons.clear();
  site.progress.End(stage, std::move(reasons));
}

}  // namespace

bool PrepareSite(RunContext& run, int position, int attempt) {
  static const Text kIncomplete = Gb("站点配置信息不足，请检查域名、用户名、密码是否正确！将被忽略更新！");
  static const Text kLoggingIn = Gb("开始登录"), kAttempt = Gb("(第 "), kAttemptEnd = Gb(" 次尝试)");
  static const Text kRetry = Gb("登录失败，正在重试..");
  static const Text kGaveUp = Gb("经过多次重试依然登录失败！将被忽略更新！");
  static const Text kRefused = Gb("网站拒绝了登录：");
  static const Text kRefused2 = Gb(" 不再重试（网站会锁定登录失败过多的地址），将被忽略更新！");
  static const Text kNoForm = Gb("登录页面上没有登录表单，请检查域名和后台目录！页面显示：");
  static const Text kNoForm2 = Gb(" 将被忽略更新！");
  static const Text kLoggedIn = Gb("登录成功！");
  static const Text kListed = Gb("读取待更新文章列表成功，总共 "), kListed2 = Gb(" 篇文章！当前设置本站点更新");
  static const Text kPieces = Gb(" 篇"), kAll = Gb("本次读取到的所有文章");
  static const Text kNoFiles = Gb("待更新文章数量为 0，请检查文章目录或文件过滤选项！将被忽略更新！当前的文件过滤为“");
  static const Text kNoFiles2 = Gb("”，文章目录为“"), kNoFiles3 = Gb("”");

  SiteRun& site = run.Run(position);
  // Counts and times out of any range a user could mean (a damaged file, a
  // slip of the hand) fall back to their defaults before they are used.
  BoundSiteValues(site.site, [&log = run.log, position](const Text& line) { log.LogLine(position, line); });
  const SiteConfig& config = site.site;
  // Every preparation starts with an empty cookie jar.
  site.session = SessionFor(config, HttpEngine(), run.AccessMethodSource());
  // A stop of the run ends the site's requests under way and lets none start.
  site.session.engine.SetStopFlag(&run.state.stop);
  site.session.SetLog([&log = run.log, position](const Text& line) { log.LogLine(position, line); });
  site.loggedIn = false;
  // A preview goes straight to its listing.
  site.progress.SetStage(run.state.dryRun ? SiteStage::Publishing : SiteStage::LoggingIn);
  if (config.domain.empty() || config.userName.empty() || config.password.empty()) {
    run.log.LogLine(position, kIncomplete);
    NoteSiteFailure(site, kIncomplete);
    FinishSite(run, position);
    return false;
  }
  if (IsSealedPasswordText(config.password)) {
    run.log.LogLine(position, SealedPasswordMessage());
    NoteSiteFailure(site, SealedPasswordMessage());
    FinishSite(run, position);
    return false;
  }
  // A preview never logs in.
  if (!run.state.dryRun)
    run.log.LogLine(position,
                    attempt >= 2 ? kLoggingIn + kAttempt + std::to_string(attempt) + kAttemptEnd : kLoggingIn);
  bool loggedIn = run.state.dryRun;
  LoginFailure failure;
  for (int i = 0; i < 3 && !loggedIn; ++i) {
    ProcessPendingEvents();
    if (Login(site.session, run.programDir, &failure)) {
      loggedIn = true;
      break;
    }
    // A refusal is not tried again: the site counts every failed login
    // against the address and locks it out after a few.
    if (!failure.Retriable()) break;
    run.log.LogLine(position, kRetry);
    if (site.finished.load() || run.state.stop.load()) break;
  }
  site.loggedIn = loggedIn && !run.state.dryRun;
  // The form hash was only for the login post.
  site.session.formHash.clear();
  if (site.finished.load()) return false;
  if (run.state.stop.load()) {
    FinishSite(run, position);
    return false;
  }
  if (!loggedIn) {
    Text line = kGaveUp;
    if (failure.kind == LoginFailure::Kind::Refused) {
      line = kRefused + failure.message + kRefused2;
    } else if (failure.kind == LoginFailure::Kind::NoLoginForm) {
      line = kNoForm + failure.message + kNoForm2;
    }
    run.log.LogLine(position, line);
    NoteSiteFailure(site, line);
    FinishSite(run, position);
    return false;
  }
  if (!run.state.dryRun) run.log.LogLine(position, kLoggedIn);

  site.files = ListArticleFiles(config.articleDirectory, config.fileFilter, run.state.listing);
  site.fileCount = static_cast<int>(site.files.size());
  site.articleDeck.Reset();
  site.cursor = 0;
  site.keywordList = SplitGroup(config.keywordGroup);
  site.keywordDeck.Reset();
  site.tagList = SplitGroup(config.tagGroup);
  site.tagDeck.Reset();
  site.authorList = SplitGroup(config.authorGroup);
  site.authorDeck.Reset();
  site.categoryIds = ParseCategoryIds(config.chosenCategoryIds);
  site.categoryDeck.Reset();

  const int quota = run.Quota(config);
  if (site.fileCount > 0) {
    site.progress.SetPlanned(quota > 0 ? std::min(quota, site.fileCount) : site.fileCount);
    site.progress.SetStage(SiteStage::Publishing);
    run.log.LogLine(position, kListed + std::to_string(site.fileCount) + kListed2 +
                                  (quota > 0 ? " " + std::to_string(quota) + kPieces : kAll));
    LogDamagedNames(run, position);
  } else {
    const Text line = kNoFiles + config.fileFilter + kNoFiles2 + config.articleDirectory + kNoFiles3;
    run.log.LogLine(position, line);
    NoteSiteFailure(site, line);
  }
  return true;
}

void RunSiteWorker(RunContext& run, int position) {
  SiteRun& site = run.Run(position);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    PrepareSite(run, position, attempt);
    bool failed = false;
    while (!site.finished.load()) {
      ProcessPendingEvents();
      if (!PublishNextArticle(run, position, /*synchronous=*/false)) {
        failed = true;
        break;
      }
    }
    if (site.finished.load() || run.state.stop.load() || !failed) break;
  }
  FinishSite(run, position);
}

void FinishSite(RunContext& run, int position) {
  static const Text kStopped = Gb("已停止更新，本次成功更新 "), kPieces = Gb(" 篇");
  static const Text kPreviewEnd = Gb("预览结束，本次预览 ");
  SiteRun& site = run.Run(position);
  if (site.finished.exchange(true)) return;
  if (site.active) ShowSiteEnd(run, site);
  // Queued for the window's thread, not waited for: a thousand sites that
  // end together would otherwise queue up behind each other's row. (The
  // summary comes after every queued change.)
  auto grey = [view = run.view, position] {
    view->SetSiteGreyed(position, true);
    view->DisableStopSelected();
  };
  if (OnWindowThread()) {
    grey();
  } else {
    PostToWindowThread(grey);
  }
  site.files.clear();
  if (site.active) {
    // Only a site that logged in has a sitemap to refresh, and after a stop
    // no request goes out.
    if (site.loggedIn && !run.state.stop.load()) RefreshSitemap(site.session, position, run.log);
    run.log.LogLine(position, (run.state.dryRun ? kPreviewEnd : kStopped) + std::to_string(site.successCount) + kPieces);
  }
  // The site's connection and handles go now, not at the end of the run.
  site.session.engine.CloseConnections();
  // Last: once the count reaches 0 the controller writes the summary, which
  // must come after this site's own lines.
  if (site.active) run.state.activeSites.fetch_sub(1);
}

}  // namespace pm
