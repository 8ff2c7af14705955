#pragma once
// A logged-in session with a site's TWCMS admin back end: the site-record
// fields that admin requests use, the record's HTTP engine (whose cookies are
// the session) and the form hash of the last login.
#include <functional>
#include <optional>
#include <string_view>

#include "net/http_engine.h"
#include "platform/text.h"

namespace pm {

enum SiteEncoding : int {
  kSiteUtf8 = 0,  // form values are sent as UTF-8 percent-escapes
  kSiteGbk = 1,   // form values are sent as GBK percent-escapes
};

struct AdminSession {
  Text domain;              // host, possibly with a port; NormaliseUrlPart'ed
  Text adminDir = "admin";  // below the site root; NormaliseUrlPart'ed
  bool useHttps = false;
  int siteEncoding = kSiteUtf8;
  Text userName;
  Text password;
  Text formHash;  // what the last Login read from the login page; sent only with the login post
  // The site's engine; its cookies are the session. Copies of the session
  // share it, as copies of a site record share theirs.
  HttpEngine engine;
  // Asked before every request; none: Direct.
  AccessMethodProvider accessMethod;
  // Lines for the operator about what went wrong with this site's requests
  // (its row of the run log); none when empty. SetLog hands it to the engine too.
  std::function<void(const Text&)> log;

  void SetLog(std::function<void(const Text&)> sink) {
    log = sink;
    engine.SetFailureLog(std::move(sink));
  }
  void Log(const Text& line) const {
    if (log) log(line);
  }

  bool Utf8Site() const { return siteEncoding == kSiteUtf8; }
  // The method for the next request (the default when no provider is set).
  AccessMethod Method() const { return accessMethod ? accessMethod() : AccessMethod::Direct; }
};

// The time limit of each kind of admin request, in seconds: a site that never
// answers costs each request no more than this. The article search is never
// longer than the article post it checks (30 s, 180 s while the site fetches
// remote images).
namespace time_limit {
inline constexpr int kLogin = 30;          // the login page and the login post, each
inline constexpr int kArticlePost = 30;
inline constexpr int kArticlePostRemoteImages = 180;
inline constexpr int kArticleSearch = 30;
inline constexpr int kImageDownload = 30;  // each of the thumbnail's two tries
inline constexpr int kImageUpload = 60;
inline constexpr int kAutoSave = 30;
inline constexpr int kCategoryPage = 60;
inline constexpr int kMaintenance = 60;    // sitemap, rebuild, caches: the site works while it answers
inline constexpr int kSiteEdit = 30;       // batch deletion and creation
}  // namespace time_limit

// Admin routes. The two "r=" numbers are fixed texts, not time stamps.
namespace route {
inline constexpr std::string_view kLogin = "/index.php?u=index-login";
inline constexpr std::string_view kArticleAdd = "/index.php?u=article-add-ajax-1";
inline constexpr std::string_view kArticleAddPage = "/index.php?u=article-add&r=1460596744848";
inline constexpr std::string_view kArticleAutoSave = "/index.php?u=article-auto_save-ajax-1";
inline constexpr std::string_view kUploadImage = "/index.php?u=attach-upload_image&type=pic&mid=2";
inline constexpr std::string_view kCategoryPage = "/index.php?u=article-add&r=1460714789819";
inline constexpr std::string_view kSitemap = "/index.php?u=sitemap-index-ajax-1";
inline constexpr std::string_view kRebuild = "/index.php?u=tool-rebuild-ajax-1";
inline constexpr std::string_view kClearCache = "/index.php?u=tool-index-ajax-1";
inline constexpr std::string_view kArticleDelete = "/index.php?u=article-del-ajax-1";
inline constexpr std::string_view kCategoryDelete = "/index.php?u=category-del-ajax-1";
inline constexpr std::string_view kCategorySet = "/index.php?u=category-set-ajax-1";
// Followed by the percent-encoded keyword: the article list, searched.
inline constexpr std::string_view kArticleSearch = "/index.php?u=article-index-keyword-";
// Followed by the article id.
inline constexpr std::string_view kArticleEditPage = "/index.php?u=article-edit-id-";
inline constexpr std::string_view kCategoryJson = "/index.php?u=category-get_category_json-ajax-1";
}  // namespace route

// "http" or "https", "://", domain, "/", admin directory, route.
Text AdminUrl(const AdminSession& session, std::string_view route);

// Cleans a domain or admin-directory entry: removes half- and full-width
// spaces, every "http://", "https://" and "//" (any letter case), slashes at
// the end and then at the start, and trims.
Text NormaliseUrlPart(std::string_view entry);

// The scheme an operator typed in front of a domain entry: true for
// "https://", false for "http://" (any letter case, blanks before it
// ignored), none without either.
std::optional<bool> HttpsTypedIn(std::string_view entry);

// The admin directory an entry names: NormaliseUrlPart'ed, "admin" where
// that leaves nothing (an empty one would give a "//" admin address).
Text AdminDirectoryFromEntry(const Text& entry);


// The percent-encoding of a form value in the session's site encoding.
Text EncodeFormValue(const AdminSession& session, const Text& value);

// The file in the program directory that keeps the answer of the last failed
// login, for the operator to read.
Text LoginFailurePath(const Text& programDir);

// The prefix of a password still in the sealed form the settings file keeps
// it in (config/password_seal.h): a value that could not be opened. It is
// never a password and is never sent.
inline constexpr std::string_view kSealedPasswordPrefix = "pmseal1:";
inline bool IsSealedPasswordText(std::string_view password) { return password.starts_with(kSealedPasswordPrefix); }
// What the run log and the batch results say of such a site.
const Text& SealedPasswordMessage();

// Why a login did not succeed.
struct LoginFailure {
  enum class Kind {
    None,
    NoAnswer,     // no (whole) answer, a time-out, a server error: a retry may mend it
    Refused,      // the site answered the login post without accepting it (or redirected it elsewhere)
    NoLoginForm,  // the login page holds no login form (maintenance page, wrong folder)
    Stopped,      // the stop flag of the session's engine is set
  };
  Kind kind = Kind::None;
  // The site's own message (refusal, page title), or the cause of a failed
  // request ("连接被拒绝").
  Text message;
  // The answer to the login post, decoded; empty when none was sent or came.
  Text answer;
  // Only a missing answer is worth another try: a refusal repeated counts
  // against the site's limit of failed logins per address.
  bool Retriable() const { return kind == Kind::NoAnswer; }
};

// Logs in with the session's credentials through its engine and its access
// method. True when the site accepted them ("登录成功！" or a redirect
// script in the answer). On return session.formHash holds what the login page
// offered (empty when none). A login page that came back without a login
// form (an input named "password" or "FORM_HASH") is not posted to; a login
// page that did not come back at all neither.
// An answer that is not a success is written, byte for byte as it came, to
// LoginFailurePath(programDir), replacing the file of any earlier failure
// (concurrent failures never mix in one file); when no answer came, the file
// is left alone. `failure`, when given, says why.
// A sealed password (IsSealedPasswordText) fails at once, with no request.
bool Login(AdminSession& session, const Text& programDir, LoginFailure* failure = nullptr);

// The message of a page for the operator: a JSON "message" or "msg" value
// (of the whole answer as JSON, else found in its text), else the page's title, else the start of its text without tags; at most
// 100 characters.
Text PageMessage(const Text& page);

}  // namespace pm
