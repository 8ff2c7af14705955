#pragma once
// The HTTP request engine: every byte exchanged with a site goes through here.
//
// Two interchangeable stacks, chosen by the operator for every request (the
// access method; the settings store it as the item index of 组合框访问方式,
// 0 for Direct, 1 for ViaProxy):
//  - Direct: a cookie store per site entry (the engine, its copies and the
//    engines made WithNewSession; kept by ResetSession; keyed by host within
//    it, as a browser keys it; safe under many threads), so site entries on
//    one host never log in with each other's cookies; no proxy, an overall deadline
//    from the start of the transfer. Called on the window's thread, the
//    caller keeps processing window events while the transfer goes on
//    (timers keep firing, handlers may re-enter and start requests of their
//    own).
//  - ViaProxy: a cookie jar per engine (shared by copies, emptied by
//    ResetSession), Referer and Content-Type on every request, the proxy the
//    environment configures, the caller waits without processing events.
// Both verify TLS certificates, follow redirects and never send "Expect:
// 100-continue". An engine's session (shared by its copies) keeps its own
// connections from one request to the next, whichever method or thread sends
// them, until CloseConnections or its end; while the process is short of
// descriptors a session closes its connection after each request instead. Status codes are not looked at: an
// error page comes back as text like any answer. Every failure (bad URL,
// connect, TLS, time-out, cut-off answer) gives an empty result. No request is
// retried here; what went wrong is kept for the caller (LastOutcome) and
// handed to the failure log the caller may set.
//
// Every site is untrusted: an answer body longer than the cap fails the
// request; a request body is never re-sent to another scheme, host or port by
// a redirect; a set stop flag ends a transfer under way within a second and
// lets no new one start.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/text.h"

namespace pm {

enum class AccessMethod { Direct, ViaProxy };

// The item index of 组合框访问方式: 1 selects ViaProxy; 0, -1 and anything else Direct.
AccessMethod AccessMethodFromIndex(int comboIndex);

// Chooses the access method of a request when it is sent: the program asks
// its settings, a test passes a fixed one.
using AccessMethodProvider = std::function<AccessMethod()>;
inline AccessMethodProvider FixedAccessMethod(AccessMethod method) {
  return [method] { return method; };
}

// The browser identification sent unless a caller names another.
extern const char* const kDefaultUserAgent;

// Answer bodies longer than these fail the request: pages of a TWCMS admin
// are far smaller, a thumbnail image may be larger.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxImageBytes = std::size_t{10} << 20;

// Why a request gave an empty result.
enum class RequestFailure {
  None,
  Stopped,            // the stop flag was set (before or during the transfer)
  TimedOut,           // no whole answer within the time limit
  TooLarge,           // the body grew past its cap
  RedirectRefused,    // a redirect would have re-sent the body elsewhere
  AddressRefused,     // a thumbnail address on a link-local network
  ConnectionRefused,  // nothing listens at the site's address
  HostNotFound,       // the site's name does not resolve
  CertificateRefused, // the site's TLS certificate did not verify
  NoAnswer,           // any other failure: connection cut, bad answer
};

struct RequestOutcome {
  RequestFailure failure = RequestFailure::None;
  int status = 0;  // HTTP status of the final answer; 0 when none came
};

// The cause of a failure in the operator's words ("连接被拒绝"); empty for None.
Text DescribeFailure(RequestFailure failure);

// One site record's engine. Copyable: copies share one method-2 session (its
// cookie jar and connections) and one method-1 cookie jar. One engine (or its
// copies) is used by one request at a time; different engines may run
// requests concurrently.
class HttpEngine {
 public:
  HttpEngine();
  ~HttpEngine();
  HttpEngine(const HttpEngine&);
  HttpEngine& operator=(const HttpEngine&);
  HttpEngine(HttpEngine&&) noexcept;
  HttpEngine& operator=(HttpEngine&&) noexcept;

  // Sends one request and returns the answer body as GB18030 text, empty on
  // any failure.
  // - POST when `body` or `form` is non-empty (`body` wins; `form` is ASCII,
  //   already percent-encoded), else GET.
  // - The URL is cut at its first "#"; "http://" is put in front when it
  //   starts with neither "http://" nor "https://".
  // - `charsetMode` (in/out, see platform/byte_decoder.h): 0 detects, and a
  //   charset=utf-8 in the answer's headers (three quoting forms, any letter
  //   case) turns it into 2; 1 takes the bytes as GBK; 2 converts from UTF-8.
  //   On success it comes back as the mode the decoder used; on failure it is
  //   left as it was.
  // - `timeLimitSeconds` 0 means the default (Direct: 120 s overall;
  //   ViaProxy: time-outs of 10/10/60/120 s for resolve/connect/send/receive
  //   and a 120 s wait); otherwise it bounds the whole request.
  // - `referer` empty: the URL itself. `contentType` empty: Direct adds
  //   application/x-www-form-urlencoded for a POST, ViaProxy sends it always.
  Text Request(AccessMethod method, const Text& url, const Text& form, int& charsetMode, int timeLimitSeconds = 0,
               const std::string& body = {}, const Text& referer = {}, const Text& contentType = {});

  // GET of raw bytes (a thumbnail image) through this engine's method-2
  // session, inflated when they begin with 1F 8B; when that gives nothing,
  // retried once through method 1 with a 60 s limit. `timeLimitSeconds`
  // other than 0 bounds each of the two tries instead. Empty on failure; at
  // most kMaxImageBytes; never from a link-local address.
  std::string FetchBytes(const Text& url, int timeLimitSeconds = 0);

  // Closes the connections of this engine's session and frees its handles
  // (for its copies too), as at the end of a site's part of a run; cookies
  // stay. A later request opens a new connection.
  void CloseConnections();

  // Replaces this engine's method-2 session with a new one, so later method-2
  // requests start with an empty cookie jar. Copies made before keep the old
  // session. The method-1 cookies stay.
  void ResetSession();

  // A new engine for the same site entry: its own method-2 session (an empty
  // cookie jar), this engine's method-1 cookies.
  HttpEngine WithNewSession() const;

  // Requests check `stop` (may be null; must outlive them): once it is set no
  // request starts and one under way ends within a second, failing Stopped.
  void SetStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
  // While on, a stop lets a request whose answer is on its way finish, for
  // at most about a second more: the answer to a post that reached the site
  // is worth having. For the one request that needs it.
  void LetAnswerArriveOnStop(bool on) { graceOnStop_ = on; }
  // Receives a line for the operator about every failed request (too large,
  // redirect refused, time-out, ...), except a stop. On the requesting thread.
  void SetFailureLog(std::function<void(const Text& line)> log) { failureLog_ = std::move(log); }
  // What the last request of this engine object came to.
  const RequestOutcome& LastOutcome() const { return outcome_; }
  // While on, every request keeps its answer body as it came (before any
  // decoding) for RawAnswer; turning it off lets the bytes go.
  void KeepRawAnswer(bool keep) {
    keepRaw_ = keep;
    if (!keep) std::string().swap(raw_);
  }
  const std::string& RawAnswer() const { return raw_; }

  struct Session;  // implementation detail
  struct CookieJar;

 private:
  void Finish(RequestFailure failure, int status, const std::string& url, long limitMs, std::size_t cap);

  std::shared_ptr<Session> session_;
  std::shared_ptr<CookieJar> jar_;  // method 1's cookies, kept by this site entry
  const std::atomic<bool>* stop_ = nullptr;
  bool graceOnStop_ = false;
  std::function<void(const Text&)> failureLog_;
  RequestOutcome outcome_;
  bool keepRaw_ = false;
  std::string raw_;
};

}  // namespace pm
