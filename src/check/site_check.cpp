/*
 * Checks sites from several threads and turns what was found into words. CheckSites deals the jobs
 * to its threads, and each runs CheckSite, which looks at the folder, probes the login page, logs
 * in and then compares the categories. Each step depends on the one before: without an answer
 * there is no login, and without a login no category request. Findings gather in one
 * SiteCheckResult, whose verdict is worked out last from the recorded state and the list of
 * reasons. The text functions at the end only read a finished result.
 */
#include "check/site_check.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/byte_decoder.h"
#include "platform/charset.h"
#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "run/run_state.h"
#include "run/site_worker.h"
#include "text/html_tag_scanner.h"
#include "text/text_codec.h"
#include "twcms/admin_session.h"
#include "twcms/category_list.h"

namespace pm {
namespace {

// Counted in bytes, not characters, and without the dots that Shorten adds, so a shortened message
// can be 203 bytes long.
constexpr std::size_t kMaxMessageBytes = 200;

// A page offers a login form when it has TWCMS's hidden hash field or at
// least a password field.
bool HasLoginForm(const Text& page) {
  HtmlTagScanner scanner;
  if (!scanner.FindElement(page, "input", {"name"}, {"FORM_HASH"}).empty()) return true;
  return !scanner.FindElement(page, "input", {"type"}, {"password"}).empty();
}

// Cut at a character boundary.
Text Shorten(const Text& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    // Advances by whole characters: with a limit of 5 and two-byte characters the cut falls at 4,
    // so no half character is left before the dots.
    const std::size_t next = end + CharLength(text, end);
    if (next > bytes) break;
    end = next;
  }
  return text.substr(0, end) + "...";
}

Text Number(std::int64_t n) { return std::to_string(n); }

// Needs a logged-in session. When the page cannot be read, categoriesMissing stays empty, so an
// empty list means "all there" only together with categoriesRead.
void CheckCategories(AdminSession& session, const SiteConfig& site, SiteCheckResult& result) {
  static const Text kUnread = Gb("分类页读取失败"), kMissing = Gb("已选分类在站点上不存在：");
  const std::vector<int> chosen = ParseCategoryIds(site.chosenCategoryIds);
  result.categoriesChosen = static_cast<int>(chosen.size());
  // Nothing chosen means nothing to compare: the request is saved, and categoriesRead stays false
  // without a reason being added.
  if (chosen.empty()) return;
  int mode = kCharsetDetect;
  const Text page = session.engine.Request(session.Method(), AdminUrl(session, route::kCategoryPage), {}, mode);
  if (page.empty()) {
    result.reasons.push_back(kUnread);
    return;
  }
  result.categoriesRead = true;
  std::set<int> present;
  for (const CategoryEntry& entry : ParseCategoryOptions(page)) present.insert(entry.id);
  Text list;
  for (int id : chosen) {
    if (present.count(id) != 0) continue;
    result.categoriesMissing.push_back(id);
    // With 3, 7 and 9 chosen and only 7 on the page, the list becomes "3,9".
    list += (list.empty() ? "" : ",") + std::to_string(id);
  }
  if (!list.empty()) result.reasons.push_back(kMissing + list);
}

void CheckFolder(const SiteConfig& site, const SiteCheckLimits& limits, SiteCheckResult& result) {
  static const Text kNoFolder = Gb("文章目录不存在："), kEmpty = Gb("文章目录没有待发布的文件：");
  const std::vector<ArticleFile> files = ListArticleFiles(site.articleDirectory, site.fileFilter, limits.listing);
  result.fileCount = static_cast<int>(files.size());
  if (!files.empty()) return;
  // An empty path is reported as a missing folder. A folder that exists but yields no file under
  // the site's filter gets the other reason; fileCount is 0 in both cases.
  if (site.articleDirectory.empty() || !fs::IsDirectory(site.articleDirectory)) {
    result.reasons.push_back(kNoFolder + site.articleDirectory);
  } else {
    result.reasons.push_back(kEmpty + site.articleDirectory);
  }
}

}  // namespace

Text LoginRefusalMessage(const Text& answer) {
  // Qt's JSON parser wants UTF-8, so the answer is converted on the way in and the message back on
  // the way out. An object whose "message" is absent, empty or not a string falls through to the
  // tag stripping below.
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(GbToUtf8(answer)));
  if (doc.isObject()) {
    const QString message = doc.object().value(QStringLiteral("message")).toString();
    if (!message.isEmpty()) return Shorten(Trim(Utf8ToGb(message.toStdString())), kMaxMessageBytes);
  }
  // Not TWCMS's answer: its text without the tags.
  Text text;
  bool inTag = false;
  // Can go byte by byte in GB18030: the later bytes of a character are 0x30 to 0x39 or 0x40 and
  // above, so none of them equals "<", ">" or a space.
  for (char c : answer) {
    if (c == '<') {
      inTag = true;
    } else if (c == '>') {
      inTag = false;
      // The space keeps the words on both sides of a tag apart: "<b>No</b><i>entry</i>" becomes "
      // No  entry ", and trimming and collapsing make it "No entry".
      text += ' ';
    } else if (!inTag) {
      text += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    }
  }
  Text collapsed;
  for (char c : Trim(text)) {
    if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
    collapsed += c;
  }
  return Shorten(collapsed, kMaxMessageBytes);
}

// Judged by wording alone: a lockout phrased without any of these words is reported as an ordinary
// refusal.
bool SaysLocked(const Text& message) {
  // TWCMS: "密码错误次数太多，请15分钟后再试" and the like.
  static const Text kWords = Gb("次数|锁定|分钟后");
  return TextCodec::ContainsKeywords(message, kWords, TextCodec::KeywordMode::Any);
}

SiteCheckResult CheckSite(const SiteConfig& site, const SiteCheckLimits& limits, const Text& programDir,
                          const std::atomic<bool>* stop) {
  static const Text kIncomplete = Gb("站点配置信息不足（域名、用户名或密码为空）");
  static const Text kDown = Gb("无法访问："), kStatus = Gb("后台登录页应答 HTTP ");
  static const Text kSlow = Gb("响应慢：首字节 "), kMs = Gb(" 毫秒");
  static const Text kCertEnded = Gb("HTTPS 证书已过期"), kCertDays = Gb("HTTPS 证书剩余 "), kDays = Gb(" 天");
  static const Text kNoForm = Gb("登录页没有登录表单（维护页面或后台目录错误）");
  static const Text kRefused = Gb("登录被拒绝："), kLocked = Gb("登录已被锁定："), kNoAnswer = Gb("登录无应答");
  const std::int64_t started = UptimeMs();
  SiteCheckResult result;
  result.label = SiteLabel(site);
  result.checkedAt = LocalNow();
  // Every exit goes through here, so the total time and the verdict are set on each path. The hard
  // failures are tested first; only a reachable, logged-in site with a valid or no certificate can
  // come out as Attention or Ok, depending on whether any reason was noted.
  auto finish = [&] {
    result.totalMs = UptimeMs() - started;
    // The marker for "no certificate" is ruled out before the sign is tested, so a site without
    // HTTPS is not failed for an ended certificate.
    const bool certificateEnded = result.certificateDaysLeft != ProbeResult::kNoCertificate && result.certificateDaysLeft < 0;
    if (!result.reachable || result.login != LoginState::Ok || certificateEnded) {
      result.verdict = CheckVerdict::Failed;
    } else {
      result.verdict = result.reasons.empty() ? CheckVerdict::Ok : CheckVerdict::Attention;
    }
    return result;
  };

  // The folder is local: looked at whatever the site does.
  CheckFolder(site, limits, result);
  if (site.domain.empty() || site.userName.empty() || site.password.empty()) {
    // Put ahead of the folder's reason, because this is what stops the check. The login stays
    // NotTried and reachable false, which makes the verdict Failed.
    result.reasons.insert(result.reasons.begin(), kIncomplete);
    return finish();
  }

  AdminSession session = SessionFor(site, HttpEngine(), FixedAccessMethod(limits.method));
  // Set before the first use of the engine, so that the login and the category request can both be
  // stopped.
  session.engine.SetStopFlag(stop);
  const Text loginUrl = AdminUrl(session, route::kLogin);
  // The probe's body is reused below to look for the login form, so finding out whether a login
  // makes sense costs no further request here.
  const ProbeResult probe =
      ProbeAddress(loginUrl, limits.timeLimitMs, /*useProxy=*/limits.method == AccessMethod::ViaProxy, stop);
  result.certificateDaysLeft = probe.certificateDaysLeft;
  Text certificateReason;
  if (probe.certificateDaysLeft != ProbeResult::kNoCertificate) {
    // With a warning limit of 14, 14 days left give no reason, 13 and 0 give the days left, and -1
    // says the certificate has ended.
    if (probe.certificateDaysLeft < 0) {
      certificateReason = kCertEnded;
    } else if (probe.certificateDaysLeft < limits.certificateWarningDays) {
      certificateReason = kCertDays + Number(probe.certificateDaysLeft) + kDays;
    }
  }
  if (!probe.answered) {
    result.reasons.insert(result.reasons.begin(), kDown + probe.error);
    if (!certificateReason.empty()) result.reasons.push_back(certificateReason);
    return finish();
  }
  result.reachable = true;
  result.firstByteMs = probe.firstByteMs;
  // Collects the reasons that belong before the folder's. The final order is login, slow answer,
  // certificate, folder, categories, so the gravest cause is read first.
  TextList front;
  if (probe.firstByteMs > limits.slowFirstByteMs) front.push_back(kSlow + Number(probe.firstByteMs) + kMs);
  if (!certificateReason.empty()) front.push_back(certificateReason);

  int mode = kCharsetDetect;
  const Text page = DecodeBytesToText(probe.body, mode);
  if (!HasLoginForm(page)) {
    result.login = LoginState::NoForm;
    // The HTTP status is reported only when the form is missing; a page that holds a form is tried
    // whatever its status.
    front.insert(front.begin(), probe.status >= 400 ? kNoForm + "(" + kStatus + Number(probe.status) + ")" : kNoForm);
  } else {
    LoginFailure failure;
    const bool loggedIn = Login(session, programDir, &failure);
    const Text& answer = failure.answer;
    if (loggedIn) {
      result.login = LoginState::Ok;
    } else if (answer.empty()) {
      result.login = LoginState::NoAnswer;
      front.insert(front.begin(), kNoAnswer);
    } else {
      result.loginMessage = LoginRefusalMessage(answer);
      const bool locked = SaysLocked(result.loginMessage);
      result.login = locked ? LoginState::Locked : LoginState::Refused;
      front.insert(front.begin(), (locked ? kLocked : kRefused) + result.loginMessage);
    }
    session.formHash.clear();
  }
  // Only now is the session logged in; after any other outcome the category fields keep their
  // initial values.
  if (result.login == LoginState::Ok) CheckCategories(session, site, result);
  result.reasons.insert(result.reasons.begin(), front.begin(), front.end());
  return finish();
}

void CheckSites(const std::vector<SiteCheckJob>& jobs, int atOnce, const SiteCheckLimits& limits,
                const Text& programDir, const std::atomic<bool>* stop,
                const std::function<void(SiteCheckResult)>& onResult) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      // Asked before an index is taken, so a stopped run calls onResult for fewer sites than there
      // are jobs.
      if (stop != nullptr && stop->load()) return;
      // The atomic step gives each index to one thread only. Results arrive in order of
      // completion, so the job's own position is copied into each.
      const std::size_t i = next.fetch_add(1);
      if (i >= jobs.size()) return;
      SiteCheckResult result = CheckSite(jobs[i].site, limits, programDir, stop);
      result.position = jobs[i].position;
      onResult(std::move(result));
    }
  };
  // Asking for 0 at once gives one thread, asking for 8 with three jobs gives three, and no jobs
  // give none, so the call returns at once.
  const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, atOnce)), jobs.size());
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  // The threads use `next`, `work` and the caller's jobs by reference, so all must have ended
  // before this function returns.
  for (std::thread& t : pool) t.join();
}

Text VerdictText(CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::Ok: return Gb("正常");
    case CheckVerdict::Attention: return Gb("需注意");
    case CheckVerdict::Failed: return Gb("失败");
  }
  return {};
}

Text LoginStateText(LoginState state) {
  switch (state) {
    case LoginState::NotTried: return Gb("未登录");
    case LoginState::Ok: return Gb("成功");
    case LoginState::Refused: return Gb("被拒绝");
    case LoginState::NoForm: return Gb("无登录表单");
    case LoginState::Locked: return Gb("已锁定");
    case LoginState::NoAnswer: return Gb("无应答");
  }
  return {};
}

// Goes by the reasons alone and does not look at the verdict.
Text ReasonsText(const SiteCheckResult& result) {
  if (result.reasons.empty()) return Gb("正常");
  Text text;
  for (const Text& reason : result.reasons) text += (text.empty() ? Text() : Gb("；")) + reason;
  return text;
}

Text CheckLine(const SiteCheckResult& result) {
  auto field = [](Text text) {
    for (char& c : text)
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
  };
  // Whether a value is known is passed in, because the sign cannot tell: a certificate that ended
  // three days ago has to print as -3, not as "-".
  auto measured = [](std::int64_t n, bool known) { return known ? std::to_string(n) : Text("-"); };
  Text line = std::to_string(result.position);
  // The order here is the column order. With the position in front these seven parts make eight
  // columns, and only the two free-text ones need their TABs replaced.
  for (const Text& part : {field(result.label), VerdictText(result.verdict),
                           measured(result.firstByteMs, result.firstByteMs >= 0),
                           measured(result.certificateDaysLeft, result.certificateDaysLeft != ProbeResult::kNoCertificate),
                           LoginStateText(result.login), measured(result.fileCount, result.fileCount >= 0),
                           field(ReasonsText(result))}) {
    line += '\t';
    line += part;
  }
  return line;
}

}  // namespace pm
