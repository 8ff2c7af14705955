#pragma once
// The site check: for each site, without posting anything, whether its admin
// back end answers and how soon, how long its HTTPS certificate has left,
// whether its login still works, whether the categories chosen for it still
// exist there, and whether its article folder holds files.
//
// A check logs in once per site: a refused login is never repeated, so a
// check never counts more than once towards a site's lockout of failed
// logins, and a page without a login form gets no login post at all.
// Everything here runs on the calling thread or on threads of its own; no
// window is touched.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "config/site_config.h"
#include "net/http_engine.h"
#include "net/site_probe.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "run/article_source.h"

namespace pm {

// How a site came out, worst last (a table sorts by it).
enum class CheckVerdict { Ok = 0, Attention = 1, Failed = 2 };

enum class LoginState {
  NotTried,  // the site did not answer, or its settings lack user or password
  Ok,
  Refused,  // the site said no, in its own words (loginMessage)
  NoForm,   // the login page holds no login form (a maintenance page, a wrong admin folder)
  Locked,   // the site refuses logins for a while after too many failures
  NoAnswer, // the login post got no answer
};

struct SiteCheckLimits {
  int timeLimitMs = 30000;           // per request
  int slowFirstByteMs = 3000;        // a first byte later than this is "slow"
  int certificateWarningDays = 14;   // fewer days left than this asks for attention
  AccessMethod method = AccessMethod::ViaProxy;
  ListingMethod listing = ListingMethod::Pattern;
};

struct SiteCheckResult {
  int position = 0;  // 1-based position in the site list
  Text label;        // SiteLabel
  CheckVerdict verdict = CheckVerdict::Ok;
  bool reachable = false;
  std::int64_t firstByteMs = -1;  // -1: no answer
  int certificateDaysLeft = ProbeResult::kNoCertificate;
  LoginState login = LoginState::NotTried;
  Text loginMessage;               // the site's words for a refusal
  int categoriesChosen = 0;        // ids in the site's settings
  std::vector<int> categoriesMissing;  // of those, the ones the category page lacks
  bool categoriesRead = false;     // the category page was read
  int fileCount = -1;              // files in the article folder; -1: not looked at
  std::int64_t totalMs = 0;        // the whole check of this site
  LocalTime checkedAt;
  TextList reasons;  // what needs attention, in the operator's words; empty when fine
};

// Checks one site. `programDir` receives the page of a failed login, as every
// login does. A set `stop` ends the requests under way within a second (the
// site then shows what was learnt until then).
SiteCheckResult CheckSite(const SiteConfig& site, const SiteCheckLimits& limits, const Text& programDir,
                          const std::atomic<bool>* stop = nullptr);

struct SiteCheckJob {
  int position = 0;
  SiteConfig site;
};

// Checks `jobs` with up to `atOnce` sites at a time (at least one) and hands
// every result to `onResult` as it is ready, on the checking thread (so
// possibly several at once: `onResult` must be safe for that). A set `stop`
// lets no further site start and ends the requests under way within a
// second. Returns when all started sites are done.
void CheckSites(const std::vector<SiteCheckJob>& jobs, int atOnce, const SiteCheckLimits& limits,
                const Text& programDir, const std::atomic<bool>* stop,
                const std::function<void(SiteCheckResult)>& onResult);

// The site's message in the answer to a refused login: the "message" of
// TWCMS's JSON answer, else the answer's text without tags, shortened.
Text LoginRefusalMessage(const Text& answer);
// True when a refusal says the site locks logins after too many failures.
bool SaysLocked(const Text& message);

// Words for the table and the command line.
Text VerdictText(CheckVerdict verdict);    // "正常", "需注意", "失败"
Text LoginStateText(LoginState state);     // "成功", "被拒绝", ...
Text ReasonsText(const SiteCheckResult& result);  // reasons joined by "；", "正常" when none

// One site as a line of the command line's output, without its line end:
// position, label, verdict, first byte ms, certificate days left, login,
// article files, reasons; TAB between them, "-" for what was not measured,
// TABs and line breaks inside a field (a site's words) made spaces.
Text CheckLine(const SiteCheckResult& result);

}  // namespace pm
