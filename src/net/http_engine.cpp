#include "net/http_engine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "net/http_engine_testing.h"
#include "net/trusted_certificates.h"
#include "platform/byte_decoder.h"
#include "platform/event_pump.h"
#include "platform/gbtext.h"

namespace pm {

const char* const kDefaultUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/30.0.1599.101 "
    "Safari/537.36";

AccessMethod AccessMethodFromIndex(int comboIndex) {
  return comboIndex == 1 ? AccessMethod::ViaProxy : AccessMethod::Direct;
}

namespace {

using SteadyClock = std::chrono::steady_clock;  // transfer deadlines: real time, as libcurl keeps them

constexpr long kDirectDefaultLimitMs = 120000;
constexpr long kFetchBytesRetryLimitMs = 60000;
constexpr long kMaxLimitMs = 24L * 3600 * 1000;

std::atomic<double> g_timeScale{1.0};

// A time limit as it is applied: the test seam's scale, at least 1 ms.
long Scaled(long ms) {
  const double factor = g_timeScale.load(std::memory_order_relaxed);
  if (factor == 1.0) return ms;
  return std::max(1L, static_cast<long>(static_cast<double>(ms) * factor));
}

const char kFormContentType[] = "application/x-www-form-urlencoded";
const char kDirectAccept[] =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

bool HasScheme(std::string_view url) { return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"); }

// Trimmed, cut at the first "#", "http://" in front when no scheme is given.
// Inner spaces (image addresses in articles have them) are escaped as a
// browser stack escapes them: libcurl refuses a URL that holds one. A space
// is never a trail byte of a GBK character, so bytewise is safe.
std::string NormaliseUrl(const Text& url) {
  std::string u = Trim(url);
  std::size_t hash = u.find('#');
  if (hash != std::string::npos) u.resize(hash);
  if (!HasScheme(u)) u.insert(0, "http://");
  for (std::size_t at = u.find(' '); at != std::string::npos; at = u.find(' ', at + 3)) u.replace(at, 1, "%20");
  return u;
}

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// FindNoCase for an ASCII needle given in lower case, fast on the short texts
// of a request: candidates are compared bytewise and only a match is checked
// for starting on a character boundary. Every byte of a match is ASCII, so a
// match that starts on a boundary lies wholly on characters of its own.
std::size_t FindAsciiNoCase(std::string_view text, std::string_view lowerNeedle) {
  if (lowerNeedle.empty() || text.size() < lowerNeedle.size()) return std::string_view::npos;
  const std::size_t last = text.size() - lowerNeedle.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (LowerAscii(text[i]) != lowerNeedle[0]) continue;
    std::size_t k = 1;
    while (k < lowerNeedle.size() && LowerAscii(text[i + k]) == lowerNeedle[k]) ++k;
    if (k == lowerNeedle.size() && IsCharBoundary(text, i)) return i;
  }
  return std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view lowerNeedle) {
  return FindAsciiNoCase(text, lowerNeedle) != std::string_view::npos;
}

// Any of charset=utf-8, charset="utf-8", charset='utf-8', letter case ignored.
bool HeadersDeclareUtf8(std::string_view headers) {
  std::size_t from = 0;
  for (;;) {
    std::size_t at = FindAsciiNoCase(headers.substr(from), "charset=");
    if (at == std::string_view::npos) return false;
    std::string_view rest = headers.substr(from + at + 8);
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
      const char quote = rest[0];
      if (rest.size() >= 7 && FindAsciiNoCase(rest.substr(1, 5), "utf-8") == 0 && rest[6] == quote) return true;
    } else if (FindAsciiNoCase(rest.substr(0, 5), "utf-8") == 0) {
      return true;
    }
    from += at + 8;
  }
}

// --- libcurl plumbing --------------------------------------------------------

std::mutex g_trustMutex;
std::string g_extraCaFile;

std::string ExtraCaFile() {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  return g_extraCaFile;
}

void InitCurlOnce() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

class HeaderList {
 public:
  HeaderList() = default;
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() { curl_slist_free_all(list_); }
  void Add(const std::string& line) {
    if (curl_slist* next = curl_slist_append(list_, line.c_str())) list_ = next;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// One transfer's inputs, outputs and time-keeping, shared with the callbacks.
struct Transfer {
  std::string url;
  bool post = false;
  const std::string* payload = nullptr;  // the bytes of a POST
  std::size_t maxBody = kMaxAnswerBytes;
  const std::atomic<bool>* stop = nullptr;
  bool graceOnStop = false;  // an answer on its way may still arrive after a stop
  bool refuseLinkLocal = false;
  long overallMs = 0;                    // from the start of the transfer
  long connectMs = 0;                    // 0: only the overall limit
  long sendIdleMs = 0;                   // 0: no inactivity limits
  long receiveIdleMs = 0;
  bool useProxyFromEnvironment = false;
  CURLSH* cookieShare = nullptr;  // the cookie jar: the site entry's, or the session's
  CURL* handle = nullptr;

  std::string body;
  std::string headers;  // the final answer's status line and header lines
  int status = 0;       // of the answer whose headers are being read
  std::string location;

  // Why the transfer was cut short by this side.
  RequestFailure cut = RequestFailure::None;

  SteadyClock::time_point lastActivity;
  SteadyClock::time_point stopSeen{};
  curl_off_t lastUp = 0, lastDown = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (n > t->maxBody - std::min(t->maxBody, t->body.size())) {
    t->cut = RequestFailure::TooLarge;
    return 0;  // fails the transfer
  }
  t->body.append(data, n);
  return n;
}

// scheme, host and port of an absolute URL, the port filled in from the scheme.
bool Origin(CURLU* u, std::string& out) {
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  bool ok = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    out = std::string(scheme) + "://" + host + ":" + port;
    for (char& c : out) c = LowerAscii(c);
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return ok;
}

// True when following `location` from `current` keeps scheme, host and port.
bool SameOrigin(const char* current, const std::string& location) {
  CURLU* u = curl_url();
  if (u == nullptr) return false;
  std::string from, to;
  bool same = curl_url_set(u, CURLUPART_URL, current, 0) == CURLUE_OK && Origin(u, from) &&
              curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK && Origin(u, to) && from == to;
  curl_url_cleanup(u);
  return same;
}

// Keeps the header block of the last answer only: a redirect's or an interim
// answer's headers are dropped when the next status line arrives. A redirect
// that keeps the method (307, 308) would send the body again: only to the
// same scheme, host and port. (Other redirects turn a POST into a bodiless GET.)
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.size() >= 5 && line.compare(0, 5, "HTTP/") == 0) {
    t->headers.clear();
    t->location.clear();
    const std::size_t space = line.find(' ');
    t->status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
  } else if (t->post && (t->status == 307 || t->status == 308)) {
    if (StartsWithNoCase(line, "location:")) {
      t->location = Trim(line.substr(9));
    } else if ((line == "\r\n" || line == "\n") && !t->location.empty()) {
      char* current = nullptr;
      curl_easy_getinfo(t->handle, CURLINFO_EFFECTIVE_URL, &current);
      if (current == nullptr || !SameOrigin(current, t->location)) {
        t->cut = RequestFailure::RedirectRefused;
        return 0;
      }
    }
  }
  t->headers.append(line);
  return size * count;
}

// Link-local networks (169.254.0.0/16, fe80::/10): cloud metadata services
// and the like, never a thumbnail's home.
bool LinkLocal(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    const uint32_t ip = ntohl(in->sin_addr.s_addr);
    return (ip >> 16) == 0xA9FEu;
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* b = in6->sin6_addr.s6_addr;
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;
    // An IPv4 address mapped into IPv6.
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(b, kMapped, 12) == 0 && b[12] == 169 && b[13] == 254;
  }
  return false;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  if (t->refuseLinkLocal && LinkLocal(&address->addr)) {
    t->cut = RequestFailure::AddressRefused;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool StopSet(const Transfer& t) { return t.stop != nullptr && t.stop->load(std::memory_order_relaxed); }

// After a stop a transfer with grace goes on until it has been silent for
// 900 ms or 900 ms have passed since the stop was first seen. libcurl checks
// a silent transfer about once a second, so a site that answers within that
// second is heard and a hung one ends at the first check after the stop.
bool EndsOnStop(Transfer& t, SteadyClock::time_point now) {
  using std::chrono::milliseconds;
  if (!t.graceOnStop) return true;
  if (t.stopSeen == SteadyClock::time_point{}) t.stopSeen = now;
  return now - t.lastActivity >= milliseconds(900) || now - t.stopSeen >= milliseconds(900);
}

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (t->graceOnStop) {
    const SteadyClock::time_point now = SteadyClock::now();
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
      t->lastDown = dlnow;
      t->lastUp = ulnow;
      t->lastActivity = now;
    }
    if (StopSet(*t) && EndsOnStop(*t, now)) {
      t->cut = RequestFailure::Stopped;
      return 1;
    }
  } else if (StopSet(*t)) {
    t->cut = RequestFailure::Stopped;
    return 1;
  }
  if (t->sendIdleMs == 0 && t->receiveIdleMs == 0) return 0;
  SteadyClock::time_point now = SteadyClock::now();
  if (dlnow != t->lastDown || ulnow != t->lastUp) {
    t->lastDown = dlnow;
    t->lastUp = ulnow;
    t->lastActivity = now;
    return 0;
  }
  const bool sending = ultotal > 0 && ulnow < ultotal;
  const long idleLimit = sending ? t->sendIdleMs : t->receiveIdleMs;
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - t->lastActivity).count();
  return idleLimit > 0 && idle > idleLimit ? 1 : 0;
}

// The options a handle keeps from one transfer to the next while they stay
// the same: the redirect rule of the scheme, the extra trusted certificates,
// the proxy rule. Any other value resets the handle first.
std::string StaticOptionsKey(const Transfer& t, const std::string& extraCa) {
  std::string key = StartsWithNoCase(t.url, "https://") ? "s" : "p";
  key += t.useProxyFromEnvironment ? 'e' : 'n';
  key += extraCa;
  return key;
}

// Sets the options of one transfer. A handle whose last transfer had the same
// static options (`preparedFor`, empty for a fresh or failed handle) keeps
// them and gets only this transfer's own: a reset and the whole set cost as
// much as the rest of a request to a nearby server. The user agent travels in
// `headers`: CURLOPT_USERAGENT would format it twice per request.
void Prepare(CURL* h, Transfer& t, const HeaderList& headers, std::string& preparedFor) {
  const std::string extraCa = ExtraCaFile();
  const std::string key = StaticOptionsKey(t, extraCa);
  if (key != preparedFor) {
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Like a browser stack: never downgrade from https on a redirect.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, StartsWithNoCase(t.url, "https://") ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!extraCa.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, extraCa.c_str());
    if (!t.useProxyFromEnvironment) curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // Every socket goes through here (it refuses link-local addresses when
    // the transfer asks, and no socket outlives an exec).
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
    preparedFor = key;
  }
  // The cookie jar is the share's; CURLOPT_COOKIEFILE switches the engine
  // on. That option also starts a file list, which a reset would drop
  // without freeing it: Unhook frees it.
  curl_easy_setopt(h, CURLOPT_SHARE, t.cookieShare);
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(h, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (t.post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.payload->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, t.payload->data());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, t.overallMs);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, t.connectMs);  // 0: libcurl's own
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);
  t.handle = h;
  t.lastActivity = SteadyClock::now();
}

// Drops the references into one call's buffers; the handle outlives them.
void Unhook(CURL* h) {
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
  // Frees the cookie file list. The cookies stay: they are in the share,
  // which the next transfer attaches the handle to again.
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, static_cast<const char*>(nullptr));
  // A pooled handle holds no site's jar: the jar goes with its site entry.
  curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
}

RequestFailure FailureOf(CURLcode rc, const Transfer& t) {
  if (rc == CURLE_OK) return RequestFailure::None;
  if (t.cut != RequestFailure::None) return t.cut;
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return RequestFailure::TimedOut;
    case CURLE_COULDNT_CONNECT: return RequestFailure::ConnectionRefused;
    case CURLE_COULDNT_RESOLVE_HOST: return RequestFailure::HostNotFound;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR: return RequestFailure::CertificateRefused;
    case CURLE_FILESIZE_EXCEEDED: return RequestFailure::TooLarge;
    default: return RequestFailure::NoAnswer;
  }
}

// What one transfer came to.
struct Result {
  RequestFailure failure = RequestFailure::NoAnswer;
  int status = 0;
  bool ok() const { return failure == RequestFailure::None; }
};

Result ResultOf(CURL* h, CURLcode rc, const Transfer& t) {
  Result r;
  r.failure = FailureOf(rc, t);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  r.status = static_cast<int>(status);
  return r;
}

// A session between its requests keeps three descriptors: its open
// connection and the wake-up pair of its multi handle. Sessions keep them
// while the process has room for them; beyond that a session gives them back
// after every request (its next request opens a new connection), so a long
// list of sites never runs the process out of descriptors.
constexpr long long kDescriptorsPerSession = 3;
constexpr long long kDescriptorsSpared = 160;  // log files, the window system, article files, listings
constexpr long kConnectionsPerSession = 4;     // its site, and the hosts of an article's pictures

std::atomic<int> g_keptSessions{0};

int SessionsAllowedToKeep() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  const long long room = static_cast<long long>(limit.rlim_cur) - kDescriptorsSpared;
  return static_cast<int>(std::clamp<long long>(room / kDescriptorsPerSession, 0, 1 << 20));
}

}  // namespace

// One engine's transfer state: its easy handle and its own multi handle,
// whose connection cache holds the engine's connections, so a site's requests
// go over its own connection whichever method or thread sends them and
// whatever other sites do meanwhile. Made at the first request, freed by
// Close (the connections close with the multi handle). Method 2's cookie jar
// is a share of its own, used only under `mutex`, so it needs no locks.
struct HttpEngine::Session {
  Session() = default;
  ~Session() {
    Close();
    if (cookies != nullptr) curl_share_cleanup(cookies);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  CURLSH* Cookies() {
    std::call_once(cookiesMade, [this] {
      InitCurlOnce();
      cookies = curl_share_init();
      if (cookies != nullptr) curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    });
    return cookies;
  }

  // Under `mutex`. False when libcurl has no handle to give.
  bool Open() {
    InitCurlOnce();
    if (multi == nullptr) {
      multi = curl_multi_init();
      if (multi == nullptr) return false;
      curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kConnectionsPerSession);
      kept = g_keptSessions.fetch_add(1) < SessionsAllowedToKeep();
      if (!kept) g_keptSessions.fetch_sub(1);
    }
    if (easy == nullptr) NewHandle();
    return easy != nullptr;
  }

  // A fresh easy handle, tied to no cookie jar yet. It never touches the
  // process's signal handlers, not even when it is freed: with a thousand
  // threads each change of a handler walks them all under one kernel lock.
  void NewHandle() {
    easy = curl_easy_init();
    if (easy != nullptr) curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    lastJar = nullptr;
    preparedFor.clear();
  }

  // Under `mutex`, after a transfer. A handle whose transfer failed starts
  // afresh; a session without room gives its descriptors back.
  void Settle(bool ok) {
    if (!ok && easy != nullptr) {
      curl_easy_cleanup(easy);
      easy = nullptr;
    }
    if (!kept) Close();
  }

  // Under `mutex` (or when no one else can reach the session).
  void Close() {
    if (multi != nullptr) curl_multi_cleanup(multi);
    multi = nullptr;
    if (easy != nullptr) curl_easy_cleanup(easy);
    easy = nullptr;
    if (kept) g_keptSessions.fetch_sub(1);
    kept = false;
  }

  std::mutex mutex;  // one transfer at a time
  std::once_flag cookiesMade;
  CURLSH* cookies = nullptr;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  CURLSH* lastJar = nullptr;  // the jar of the handle's last transfer; none for a fresh handle
  std::string preparedFor;    // the static options the handle holds (see Prepare); empty: none
  bool kept = false;  // counted in g_keptSessions
  // The header list of the session's last request and what shaped it (see
  // HeadersFor); its own lock, as it is made before the transfer's.
  std::mutex headersMutex;
  std::string headersKey;
  std::shared_ptr<const HeaderList> headers;
};

namespace {

// Runs one transfer on the session's handles, on the calling thread. With
// `processEvents` (the window's thread) the thread keeps dispatching its
// events while it waits, at least every 10 ms, and handlers may re-enter and
// start requests of their own; a stop set by a handler ends the transfer at
// once. Either way the thread sleeps in the socket wait itself, so an answer
// wakes it at once: handing the transfer to a helper thread would cost two
// thread wake-ups per request, more than a nearby server's answer.
Result Drive(HttpEngine::Session& s, Transfer& t, const HeaderList& headers, bool processEvents, long limitMs) {
  using std::chrono::milliseconds;
  thread_local SteadyClock::time_point lastProcessed;
  if (!s.Open()) return {};
  // A handle moves between cookie jars only through a fresh handle: libcurl
  // was seen to lose a connection of a handle whose jar changed.
  if (s.lastJar != nullptr && s.lastJar != t.cookieShare) {
    curl_easy_cleanup(s.easy);
    s.NewHandle();
    if (s.easy == nullptr) return {};
  }
  s.lastJar = t.cookieShare;
  CURL* h = s.easy;
  Prepare(h, t, headers, s.preparedFor);
  const SteadyClock::time_point start = SteadyClock::now();
  Result result;
  result.failure = RequestFailure::TimedOut;
  if (curl_multi_add_handle(s.multi, h) == CURLM_OK) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(s.multi, &running) != CURLM_OK) break;
      bool ended = false;
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(s.multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
          result = ResultOf(h, message->data.result, t);
          ended = true;
        }
      }
      // A transfer with grace is ended by its progress check, which
      // libcurl calls at every step here.
      const bool stopped = !ended && StopSet(t) && !t.graceOnStop;
      if (stopped) result.failure = RequestFailure::Stopped;
      // libcurl keeps the same deadline; this only covers a transfer that
      // does not notice it in time.
      if (ended || running == 0 || stopped || SteadyClock::now() - start >= milliseconds(limitMs)) break;
      if (!processEvents) {
        // libcurl shortens the wait to its own next time-out; a stop is seen
        // within a quarter of a second.
        curl_multi_poll(s.multi, nullptr, 0, 250, nullptr);
        continue;
      }
      // Events wait for the request's first 2 ms: a nearby server answers
      // within them, and the request goes out before any handler runs.
      const SteadyClock::time_point now = SteadyClock::now();
      const SteadyClock::time_point due = std::max(lastProcessed + milliseconds(10), start + milliseconds(2));
      if (now >= due) {
        ProcessPendingEvents();
        lastProcessed = SteadyClock::now();
        continue;
      }
      const auto wait = std::chrono::duration_cast<milliseconds>(due - now).count() + 1;
      curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 10)), nullptr);
    }
    curl_multi_remove_handle(s.multi, h);
  }
  Unhook(h);
  s.Settle(result.ok());
  return result;
}

// One transfer through the engine's session; only the window's thread may
// process events meanwhile. There a handler may start a request on the same
// engine while its request waits: that one goes through handles of its own,
// which close after it.
Result RunOnSession(HttpEngine::Session& s, Transfer& t, const HeaderList& headers, bool processEvents,
                    long limitMs) {
  std::unique_lock lock(s.mutex, std::defer_lock);
  if (!PumpServesThisThread()) {
    lock.lock();
  } else if (!lock.try_lock()) {
    HttpEngine::Session spare;
    return Drive(spare, t, headers, processEvents, limitMs);
  }
  return Drive(s, t, headers, processEvents, limitMs);
}

// What came back from one request: the body and the last answer's headers.
struct Answer {
  Result result;
  std::string body;
  std::string headers;
  bool ok() const { return result.ok(); }
};

// The options of one request that do not shape its headers.
struct Limits {
  std::size_t maxBody = kMaxAnswerBytes;
  const std::atomic<bool>* stop = nullptr;
  bool refuseLinkLocal = false;
  bool graceOnStop = false;
};

// The text after "User-Agent:" to the end of its line, trimmed, when the block
// holds such a line.
std::string UserAgentFromLines(const std::string& block) {
  std::size_t at = FindAsciiNoCase(block, "user-agent:");
  if (at == std::string::npos) return kDefaultUserAgent;
  std::size_t from = at + 11;
  std::size_t end = block.find_first_of("\r\n", from);
  std::string agent = Trim(std::string_view(block).substr(from, end == std::string::npos ? end : end - from));
  return agent.empty() ? std::string(kDefaultUserAgent) : agent;
}

// The header list of a request shaped by `key`, made by `build` unless the
// session's last request had the same shape: a site's requests mostly
// repeat one (every article post alike), and making the list costs a tenth
// of a request to a nearby server. Kept per session, not per thread: one
// thread posts for every site of a synchronous round in turn. Shared, so a
// request that a handler starts on the window's thread while another one
// waits there cannot free the list the waiting one still sends.
std::shared_ptr<const HeaderList> HeadersFor(HttpEngine::Session& session, std::string key,
                                             void (*build)(HeaderList&, const std::string& referer,
                                                           const Text& contentType, bool post),
                                             const std::string& referer, const Text& contentType, bool post) {
  std::lock_guard lock(session.headersMutex);
  if (session.headers == nullptr || key != session.headersKey) {
    auto made = std::make_shared<HeaderList>();
    build(*made, referer, contentType, post);
    session.headers = std::move(made);
    session.headersKey = std::move(key);
  }
  return session.headers;
}

// What shapes a request's header list: its method, the content type and the
// referer given (each of them may be empty).
std::string HeadersKey(char method, const Text& contentType, const std::string& referer) {
  std::string key(1, method);
  key += contentType;
  key += '\n';
  key += referer;
  return key;
}

// The header set: the given lines (content type, referer), then Accept,
// Accept-Language, and for a POST Content-Type and Content-Length, each only
// when the block does not name it yet. Accept and Content-Type left out are
// removed from libcurl's own defaults too, so the set is exactly this.
void BuildDirectHeaders(HeaderList& headers, const std::string& referer, const Text& contentType, bool post) {
  std::vector<std::string> lines;
  if (!contentType.empty()) lines.push_back("Content-Type: " + contentType);
  lines.push_back("Referer: " + referer);
  std::string block;
  for (const std::string& line : lines) block += line + "\r\n";
  const std::string userAgent = UserAgentFromLines(block);
  bool hasAccept = false, hasContentType = !contentType.empty();
  if (!Contains(block, "accept")) {
    lines.push_back(kDirectAccept);
    hasAccept = true;
  }
  if (!Contains(block, "accept-language")) lines.push_back("Accept-Language: zh-cn");
  if (post) {
    if (!Contains(block, "content-type")) {
      lines.push_back(std::string("Content-Type: ") + kFormContentType);
      hasContentType = true;
    }
    // Content-Length is left to libcurl, which writes it last, as here, and
    // drops it when a redirect turns the POST into a GET.
  }
  headers.Add("User-Agent: " + userAgent);
  for (const std::string& line : lines) {
    if (StartsWithNoCase(line, "user-agent:")) continue;  // sent above
    headers.Add(line);
  }
  if (!hasAccept) headers.Add("Accept:");
  if (post && !hasContentType) headers.Add("Content-Type:");
  headers.Add("Expect:");
}

Answer FetchWithDeadline(HttpEngine::Session& session, CURLSH* jar, const std::string& url, const std::string* payload, const Text& referer,
                         const Text& contentType, long limitMs, const Limits& limits) {
  Answer answer;
  Transfer t;
  t.url = url;
  t.post = payload != nullptr && !payload->empty();
  t.payload = payload;
  t.overallMs = limitMs;
  t.maxBody = limits.maxBody;
  t.stop = limits.stop;
  t.refuseLinkLocal = limits.refuseLinkLocal;
  t.graceOnStop = limits.graceOnStop;

  const std::string& refererValue = referer.empty() ? url : referer;
  const std::shared_ptr<const HeaderList> headers =
      HeadersFor(session, HeadersKey(t.post ? 'P' : 'G', contentType, refererValue), &BuildDirectHeaders,
                 refererValue, contentType, t.post);

  if (jar == nullptr) return answer;
  t.cookieShare = jar;
  // Nothing to keep responsive off the window's thread.
  answer.result = RunOnSession(session, t, *headers, PumpServesThisThread(), limitMs);
  if (!answer.ok()) return answer;
  answer.body = std::move(t.body);
  answer.headers = std::move(t.headers);
  return answer;
}

}  // namespace

// --- method 1's cookies: one jar per site entry ------------------------------

// The share of a site entry's method-1 transfers: its cookies. (TLS sessions
// stay with each handle: a handle let go of a share that held them leaks a
// connection in this libcurl.) Its copies and the engines made
// WithNewSession use it too, maybe from other threads, so it locks.
struct HttpEngine::CookieJar {
  CookieJar() {
    InitCurlOnce();
    share = curl_share_init();
    if (share == nullptr) return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CookieJar::Lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CookieJar::Unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  ~CookieJar() {
    if (share != nullptr) curl_share_cleanup(share);
  }
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // One lock per kind of data, as libcurl may hold one kind while it takes another.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CookieJar*>(self)->locks[Slot(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<CookieJar*>(self)->locks[Slot(data)].unlock(); }
  static std::size_t Slot(curl_lock_data data) {
    const auto i = static_cast<std::size_t>(data);
    return i < kSlots ? i : 0;
  }

  static constexpr std::size_t kSlots = CURL_LOCK_DATA_LAST;
  CURLSH* share = nullptr;
  std::mutex locks[kSlots];
};

// --- access method 2 ---------------------------------------------------------

namespace {

struct ViaProxyLimits {
  long resolveMs, connectMs, sendMs, receiveMs, waitMs;
};

ViaProxyLimits LimitsFor(int timeLimitSeconds) {
  if (timeLimitSeconds >= 1) {
    long ms = Scaled(std::min(static_cast<long>(timeLimitSeconds) * 1000, kMaxLimitMs));
    return {ms, ms, ms, ms, ms};
  }
  return {Scaled(10000), Scaled(10000), Scaled(60000), Scaled(120000), Scaled(120000)};
}

Answer SendThroughSession(HttpEngine::Session& session, const std::string& url, const std::string* payload,
                          const Text& referer, const Text& contentType, const ViaProxyLimits& times,
                          const Limits& limits) {
  Transfer t;
  t.url = url;
  t.post = payload != nullptr && !payload->empty();
  t.payload = payload;
  t.overallMs = times.waitMs;
  t.connectMs = times.resolveMs + times.connectMs;
  t.sendIdleMs = times.sendMs;
  t.receiveIdleMs = times.receiveMs;
  t.useProxyFromEnvironment = true;
  t.maxBody = limits.maxBody;
  t.stop = limits.stop;
  t.refuseLinkLocal = limits.refuseLinkLocal;
  t.graceOnStop = limits.graceOnStop;

  std::string refererValue = referer.empty() ? url : Trim(referer);
  if (!HasScheme(refererValue)) refererValue.insert(0, "http://");
  const std::shared_ptr<const HeaderList> headers = HeadersFor(
      session, HeadersKey('2', contentType, refererValue),
      [](HeaderList& list, const std::string& refererLine, const Text& type, bool) {
        list.Add(std::string("User-Agent: ") + kDefaultUserAgent);
        list.Add("Referer: " + refererLine);
        list.Add("Content-Type: " + (type.empty() ? std::string(kFormContentType) : type));
        list.Add("Expect:");
      },
      refererValue, contentType, t.post);

  Answer answer;
  t.cookieShare = session.Cookies();
  if (t.cookieShare == nullptr) return answer;
  // The caller waits without processing events, on any thread.
  answer.result = RunOnSession(session, t, *headers, /*processEvents=*/false, times.waitMs);
  if (!answer.ok()) return answer;
  answer.body = std::move(t.body);
  answer.headers = std::move(t.headers);
  return answer;
}

}  // namespace

HttpEngine::HttpEngine() : session_(std::make_shared<Session>()), jar_(std::make_shared<CookieJar>()) {}
HttpEngine::~HttpEngine() = default;
HttpEngine::HttpEngine(const HttpEngine&) = default;
HttpEngine& HttpEngine::operator=(const HttpEngine&) = default;
HttpEngine::HttpEngine(HttpEngine&&) noexcept = default;
HttpEngine& HttpEngine::operator=(HttpEngine&&) noexcept = default;

void HttpEngine::ResetSession() { session_ = std::make_shared<Session>(); }

void HttpEngine::CloseConnections() {
  if (!session_) return;
  std::lock_guard lock(session_->mutex);
  session_->Close();
}

HttpEngine HttpEngine::WithNewSession() const {
  HttpEngine fresh;
  fresh.jar_ = jar_;
  fresh.stop_ = stop_;
  fresh.failureLog_ = failureLog_;
  return fresh;
}

Text DescribeFailure(RequestFailure failure) {
  switch (failure) {
    case RequestFailure::None: return Text();
    case RequestFailure::Stopped: return Gb("已停止");
    case RequestFailure::TimedOut: return Gb("等待回应超时");
    case RequestFailure::TooLarge: return Gb("回应的内容过大，已放弃");
    case RequestFailure::RedirectRefused: return Gb("网站要求把提交的内容转到另一个地址，已拒绝");
    case RequestFailure::AddressRefused: return Gb("地址属于本机链路网络，不访问");
    case RequestFailure::ConnectionRefused: return Gb("连接被拒绝");
    case RequestFailure::HostNotFound: return Gb("找不到该域名");
    case RequestFailure::CertificateRefused: return Gb("网站的证书未通过验证");
    case RequestFailure::NoAnswer: return Gb("没有得到完整的回应");
  }
  return Text();
}

void HttpEngine::Finish(RequestFailure failure, int status, const std::string& url, long limitMs, std::size_t cap) {
  outcome_.failure = failure;
  outcome_.status = status;
  if (failure == RequestFailure::None || failure == RequestFailure::Stopped || !failureLog_) return;
  Text line = Gb("请求失败：") + DescribeFailure(failure);
  if (failure == RequestFailure::TooLarge) line += Gb("（超过 ") + std::to_string(cap >> 20) + " MB" + Gb("）");
  if (failure == RequestFailure::TimedOut)
    line += limitMs >= 1000 ? Gb("（") + std::to_string(limitMs / 1000) + Gb(" 秒）")
                            : Gb("（") + std::to_string(limitMs) + Gb(" 毫秒）");
  // The address without its query: enough to tell the request, nothing more.
  line += " " + url.substr(0, url.find('?') == std::string::npos ? url.size() : url.find('?'));
  failureLog_(line);
}

Text HttpEngine::Request(AccessMethod method, const Text& url, const Text& form, int& charsetMode, int timeLimitSeconds,
                         const std::string& body, const Text& referer, const Text& contentType) {
  outcome_ = RequestOutcome{};
  if (keepRaw_) raw_.clear();
  if (Trim(url).empty()) {
    outcome_.failure = RequestFailure::NoAnswer;
    return Text();
  }
  const std::string address = NormaliseUrl(url);
  if (stop_ != nullptr && stop_->load()) {
    Finish(RequestFailure::Stopped, 0, address, 0, 0);
    return Text();
  }
  const std::string* payload = !body.empty() ? &body : (!form.empty() ? &form : nullptr);
  const Limits limits{kMaxAnswerBytes, stop_, false, graceOnStop_};

  long limitMs = 0;
  Answer a;
  if (method == AccessMethod::Direct) {
    limitMs = timeLimitSeconds > 0 ? std::min(static_cast<long>(timeLimitSeconds) * 1000, kMaxLimitMs)
                                   : kDirectDefaultLimitMs;
    limitMs = Scaled(limitMs);
    if (!session_) session_ = std::make_shared<Session>();
    a = FetchWithDeadline(*session_, jar_ ? jar_->share : nullptr, address, payload, referer, contentType, limitMs, limits);
  } else {
    if (!session_) session_ = std::make_shared<Session>();
    const ViaProxyLimits times = LimitsFor(timeLimitSeconds);
    limitMs = times.waitMs;
    a = SendThroughSession(*session_, address, payload, referer, contentType, times, limits);
  }
  Finish(a.result.failure, a.result.status, address, limitMs, kMaxAnswerBytes);
  if (!a.ok()) return Text();
  int mode = charsetMode;
  if (mode == kCharsetDetect && HeadersDeclareUtf8(a.headers)) mode = kCharsetUtf8;
  Text text = DecodeBytesToText(a.body, mode);
  charsetMode = mode;
  if (keepRaw_) raw_ = std::move(a.body);
  return text;
}

std::string HttpEngine::FetchBytes(const Text& url, int timeLimitSeconds) {
  outcome_ = RequestOutcome{};
  if (Trim(url).empty()) {
    outcome_.failure = RequestFailure::NoAnswer;
    return std::string();
  }
  const std::string address = NormaliseUrl(url);
  if (stop_ != nullptr && stop_->load()) {
    Finish(RequestFailure::Stopped, 0, address, 0, 0);
    return std::string();
  }
  if (!session_) session_ = std::make_shared<Session>();
  const Limits limits{kMaxImageBytes, stop_, true};
  ViaProxyLimits times = LimitsFor(0);
  long retryMs = Scaled(kFetchBytesRetryLimitMs);
  if (timeLimitSeconds > 0) {
    const long ms = Scaled(std::min(static_cast<long>(timeLimitSeconds) * 1000, kMaxLimitMs));
    times.waitMs = std::min(times.waitMs, ms);
    retryMs = ms;
  }
  Answer a = SendThroughSession(*session_, address, nullptr, Text(), Text(), times, limits);
  std::string bytes;
  if (a.ok()) {
    bytes = std::move(a.body);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
        static_cast<unsigned char>(bytes[1]) == 0x8B) {
      bool overLimit = false;
      std::string inflated = InflateGzip(bytes, kMaxImageBytes, &overLimit);
      if (overLimit) {
        bytes.clear();  // a failed read, not the first bytes of a picture
        a.result.failure = RequestFailure::TooLarge;
      } else if (!inflated.empty()) {
        bytes = std::move(inflated);
      }
    }
  }
  if (!bytes.empty()) {
    Finish(RequestFailure::None, a.result.status, address, 0, 0);
    return bytes;
  }
  // A refusal of this side's own (too large, a link-local address, a stop)
  // is not asked again.
  const RequestFailure first = a.result.failure;
  if (first == RequestFailure::TooLarge || first == RequestFailure::AddressRefused ||
      first == RequestFailure::Stopped) {
    Finish(first, a.result.status, address, 0, kMaxImageBytes);
    return std::string();
  }
  Answer retry =
      FetchWithDeadline(*session_, jar_ ? jar_->share : nullptr, address, nullptr, Text(), Text(), retryMs, limits);
  Finish(retry.result.failure, retry.result.status, address, retryMs, kMaxImageBytes);
  return retry.ok() ? std::move(retry.body) : std::string();
}

std::string ExtraTrustedCertificatesFile() { return ExtraCaFile(); }

namespace testing {

void SetExtraTrustedCertificates(const std::string& caFile) {
  std::lock_guard<std::mutex> lock(g_trustMutex);
  g_extraCaFile = caFile;
}

void ScaleTimeLimits(double factor) { g_timeScale.store(factor > 0 ? factor : 1.0); }

}  // namespace testing

}  // namespace pm
