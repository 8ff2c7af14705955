/*
 * Drives the HTTP engine against servers that run inside the test process and checks both ends of
 * an exchange: the request as it arrived and the text, mode and outcome the caller got back. Most
 * checks loop over both access methods, since these differ in headers, cookies, proxy use and
 * waiting. RecordingServer stores a request before it answers, so once a call has returned, Last()
 * is the final request of that call, after redirects. Engines are mostly made anew for a case,
 * because cookies, connections and the last outcome stay with an engine between calls.
 */
#include "net/http_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "net/http_engine_testing.h"
#include "platform/charset.h"
#include "platform/event_pump.h"
#include "support/gzip.h"
#include "support/http_test_server.h"
#include "support/raw_test_server.h"
#include "support/tls_test_cert.h"

namespace pm {
namespace {

using test::Gzip;
using test::HttpAnswer;
using test::RawConnection;
using test::RawRequest;
using test::RawTestServer;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr AccessMethod kBothMethods[] = {AccessMethod::Direct, AccessMethod::ViaProxy};

const char* Name(AccessMethod m) { return m == AccessMethod::Direct ? "method 1" : "method 2"; }

// A raw server that records every request and answers each one through
// `answer`, keeping connections open between requests.
class RecordingServer {
 public:
  using Answer = std::function<std::string(const RawRequest&)>;
  // The answer function runs on the server's threads and outside the mutex, so state that it
  // shares with a test needs its own care.
  explicit RecordingServer(Answer answer = [](const RawRequest&) { return HttpAnswer(200, "ok"); })
      : answer_(std::move(answer)), server_([this](RawConnection& c) { Serve(c); }) {}

  std::string Url(const std::string& path = "/") const { return server_.BaseUrl() + path; }
  std::string HostPort() const { return server_.HostPort(); }
  int ConnectionCount() const { return server_.ConnectionCount(); }
  // Connections the client has closed.
  int ClosedCount() const { return closed_.load(); }
  // Hands out a copy made under the lock, because connection threads may append to the list while
  // the test looks at it.
  std::vector<RawRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Before the first request this is a default RawRequest, so a test whose request never arrived
  // fails on a comparison and does not read back() of an empty vector.
  RawRequest Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.empty() ? RawRequest() : requests_.back();
  }

 private:
  // Runs once per connection and loops for as long as the client sends requests on it. Only a
  // failed read counts as closed; a failed send leaves without counting, so ClosedCount() can stay
  // below the number of connections that have ended.
  void Serve(RawConnection& c) {
    RawRequest request;
    while (c.ReadRequest(request)) {
      {
        // The request goes into the list before the answer goes out, so a client that has its
        // answer can rely on Last(). The inner block frees the lock first: a slow answer or send
        // would otherwise hold up other connections and the test thread.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      if (!c.Send(answer_(request))) return;
    }
    ++closed_;
  }

  Answer answer_;
  // Atomic because connection threads raise it while the test thread polls it without the mutex.
  std::atomic<int> closed_{0};
  std::mutex mutex_;
  std::vector<RawRequest> requests_;
  RawTestServer server_;  // last: its threads use the members above
};

// Takes what lies between the first and the last space, query included. For "GET /page HTTP/1.1" a
// is 3 and b is 9, so substr(4, 5) gives "/page". A line without spaces comes back whole, since
// npos + 1 wraps to 0.
std::string Path(const RawRequest& r) {
  std::string line = r.RequestLine();
  std::size_t a = line.find(' ');
  std::size_t b = line.rfind(' ');
  return line.substr(a + 1, b - a - 1);
}

// Header names as sent, without the cookies that other tests may have left in
// the process-wide store.
std::vector<std::string> NamesWithoutCookie(const RawRequest& r) {
  std::vector<std::string> names;
  for (const std::string& n : r.HeaderNames())
    if (n != "Cookie") names.push_back(n);
  return names;
}

// The mode is taken by value, so the mode that the engine reports back is lost here; tests that
// check it call Request themselves. The empty form text makes this a GET.
Text Get(HttpEngine& engine, AccessMethod method, const std::string& url, int mode = 0, int limit = 0) {
  return engine.Request(method, url, Text(), mode, limit);
}

// --- access method choice ----------------------------------------------------

TEST(AccessMethodTest, ComboIndexSelectsTheMethod) {
  // A combo box without a selection reports -1. That and an index past the last entry both fall
  // back to the direct method.
  EXPECT_EQ(AccessMethodFromIndex(-1), AccessMethod::Direct);
  EXPECT_EQ(AccessMethodFromIndex(0), AccessMethod::Direct);
  EXPECT_EQ(AccessMethodFromIndex(1), AccessMethod::ViaProxy);
  EXPECT_EQ(AccessMethodFromIndex(2), AccessMethod::Direct);
}

// --- what goes on the wire ---------------------------------------------------

struct HeaderCase {
  const char* label;
  AccessMethod method;
  // An empty string means the argument is not given: no form and no body make a GET, and an empty
  // referer or content type leaves the engine's default in place.
  std::string form, body, referer, contentType;
  // Compared as a whole list, so an extra, missing or moved header fails the case.
  std::vector<std::string> names;             // in order, cookies left out
  // Only the headers listed here have their values checked; the others are covered by name alone.
  std::map<std::string, std::string> values;  // "$URL" stands for the request URL
};

TEST(HttpEngineTest, EachMethodSendsExactlyItsHeaderSet) {
  // This form has 2 + 10240 = 10242 bytes, which is the Content-Length the form cases expect.
  const std::string kForm = "a=" + std::string(10 * 1024, 'x');
  const std::string kLarge(1536 * 1024, 'b');  // large enough for libcurl to add Expect by default
  const std::string kAccept1 =
      "image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
      "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
  const std::string kMultipart = "multipart/form-data; boundary=----B";
  const std::string kForm1 = "application/x-www-form-urlencoded";
  const std::vector<HeaderCase> cases = {
      {"m1 GET",
       AccessMethod::Direct,
       "",
       "",
       "",
       "",
       {"Host", "User-Agent", "Referer", "Accept", "Accept-Language"},
       {{"User-Agent", kDefaultUserAgent}, {"Referer", "$URL"}, {"Accept", kAccept1}, {"Accept-Language", "zh-cn"}}},
      {"m1 POST form",
       AccessMethod::Direct,
       kForm,
       "",
       "",
       "",
       {"Host", "User-Agent", "Referer", "Accept", "Accept-Language", "Content-Type", "Content-Length"},
       {{"Content-Type", kForm1}, {"Content-Length", std::to_string(kForm.size())}, {"Referer", "$URL"}}},
      {"m1 POST bytes with referer and type",
       AccessMethod::Direct,
       "",
       "BYTES",
       "http://r.example/up",
       kMultipart,
       {"Host", "User-Agent", "Content-Type", "Referer", "Accept", "Accept-Language", "Content-Length"},
       {{"Content-Type", kMultipart}, {"Referer", "http://r.example/up"}, {"Content-Length", "5"}}},
      {"m1 POST large bytes",
       AccessMethod::Direct,
       "",
       kLarge,
       "",
       "",
       {"Host", "User-Agent", "Referer", "Accept", "Accept-Language", "Content-Type", "Content-Length"},
       {{"Content-Length", std::to_string(kLarge.size())}}},
      {"m2 POST large bytes",
       AccessMethod::ViaProxy,
       "",
       kLarge,
       "",
       "",
       {"Host", "Accept", "User-Agent", "Referer", "Content-Type", "Content-Length"},
       {{"Content-Length", std::to_string(kLarge.size())}}},
      {"m2 GET",
       AccessMethod::ViaProxy,
       "",
       "",
       "",
       "",
       {"Host", "Accept", "User-Agent", "Referer", "Content-Type"},
       {{"User-Agent", kDefaultUserAgent}, {"Referer", "$URL"}, {"Content-Type", kForm1}}},
      {"m2 POST form",
       AccessMethod::ViaProxy,
       kForm,
       "",
       "",
       "",
       {"Host", "Accept", "User-Agent", "Referer", "Content-Type", "Content-Length"},
       {{"Content-Type", kForm1}, {"Content-Length", std::to_string(kForm.size())}}},
      {"m2 referer without scheme",
       AccessMethod::ViaProxy,
       "",
       "",
       "r.example/up",
       kMultipart,
       {"Host", "Accept", "User-Agent", "Referer", "Content-Type"},
       {{"Referer", "http://r.example/up"}, {"Content-Type", kMultipart}}},
  };
  RecordingServer server;
  // Sends one case and compares the request that arrived. The engine is a parameter so that the
  // same check serves both a new engine and one with a history.
  auto check = [&server](HttpEngine& engine, const HeaderCase& c) {
    SCOPED_TRACE(c.label);
    int mode = 0;
    const std::string url = server.Url("/h?q=1");
    EXPECT_EQ(engine.Request(c.method, url, c.form, mode, 0, c.body, c.referer, c.contentType), "ok");
    RawRequest r = server.Last();
    EXPECT_EQ(NamesWithoutCookie(r), c.names);
    // The pair is copied, not bound by reference, because "$URL" is replaced in it. The table is
    // run three times and must keep its placeholder.
    for (auto [name, value] : c.values) {
      if (value == "$URL") value = url;
      EXPECT_EQ(r.Header(name), value) << name;
    }
    // With Expect, libcurl holds a large body back until the server says to continue or a wait
    // runs out, and these servers never say so.
    EXPECT_FALSE(r.HasHeader("Expect"));
    // The verb follows from the case: either a form or a body makes it a POST.
    EXPECT_EQ(r.RequestLine(), std::string(c.form.empty() && c.body.empty() ? "GET" : "POST") + " /h?q=1 HTTP/1.1");
  };
  for (const HeaderCase& c : cases) {
    HttpEngine engine;
    check(engine, c);
  }
  // One engine for every case, forwards and back: a request on a handle
  // that carried another kind before (a POST after a GET and the other way
  // round, another referer or content type) sends only its own set.
  SCOPED_TRACE("one engine");
  HttpEngine engine;
  for (const HeaderCase& c : cases) check(engine, c);
  // At the turn the last case runs twice in a row, so a repeat of the same kind of request is
  // covered as well.
  for (auto c = cases.rbegin(); c != cases.rend(); ++c) check(engine, *c);
}

TEST(HttpEngineTest, BodyBytesWinOverFormTextAndEitherMakesAPost) {
  struct Case {
    std::string form, body, verb, sent;
  };
  // The control byte in the second row shows that a body is sent as it is, with no form encoding.
  // In the third row the form text must vanish entirely, not be joined to the body.
  const Case cases[] = {{"a=1", "", "POST", "a=1"},
                        {"", "RAW\x01", "POST", "RAW\x01"},
                        {"a=1", "RAW", "POST", "RAW"},
                        {"", "", "GET", ""}};
  RecordingServer server;
  for (AccessMethod m : kBothMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(m)) + " form=" + c.form + " body=" + c.body);
      HttpEngine engine;
      int mode = 0;
      EXPECT_EQ(engine.Request(m, server.Url("/p"), c.form, mode, 0, c.body), "ok");
      RawRequest r = server.Last();
      // The verb is compared together with the space after it, so a longer word that merely begins
      // with it would not pass.
      EXPECT_EQ(r.RequestLine().substr(0, c.verb.size() + 1), c.verb + " ");
      EXPECT_EQ(r.body, c.sent);
    }
  }
}

TEST(HttpEngineTest, UrlIsCutAtTheHashAndGetsHttpWhenItHasNoScheme) {
  RecordingServer server;
  struct Case {
    std::string url, path;
  };
  // Outer spaces are dropped while inner ones become %20, in the path as well as in the query. A
  // bare host and port gets the path "/", and what follows the hash never reaches the server.
  const Case cases[] = {
      {server.HostPort() + "/noscheme?x=1", "/noscheme?x=1"},
      {server.Url("/page#top"), "/page"},
      {"  " + server.Url("/spaced") + "  ", "/spaced"},
      {server.HostPort(), "/"},
      // Image addresses in articles may hold spaces; a browser stack sends them escaped.
      {server.Url("/up load/a b.jpg?x=1 2"), "/up%20load/a%20b.jpg?x=1%202"},
  };
  for (AccessMethod m : kBothMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(m)) + " " + c.url);
      HttpEngine engine;
      EXPECT_EQ(Get(engine, m, c.url), "ok");
      EXPECT_EQ(Path(server.Last()), c.path);
    }
  }
}

TEST(HttpEngineTest, EmptyUrlFailsAtOnceAndLeavesTheModeAlone) {
  HttpEngine engine;
  for (AccessMethod m : kBothMethods) {
    for (const char* url : {"", "   "}) {
      // Starts at 2, a value that neither a reset to 0 nor a detection ending in 1 would leave in
      // place.
      int mode = 2;
      EXPECT_EQ(engine.Request(m, url, "a=1", mode), "");
      EXPECT_EQ(mode, 2);
    }
  }
  EXPECT_EQ(engine.FetchBytes(""), "");
}

// --- answers -----------------------------------------------------------------

TEST(HttpEngineTest, CharsetInTheHeadersTurnsDetectionIntoUtf8) {
  // A four-byte sequence fails the decoder's own UTF-8 test, so only the
  // header can make this body convert.
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80";
  struct Case {
    const char* contentType;
    int modeIn;
    bool converted;
    int modeOut;
  };
  // Mode 0 asks for detection; 1 and 2 come back for GBK and UTF-8. The first three rows vary case
  // and quoting of the same charset. With GBK, named by the header or by the caller, the bytes
  // must come back unchanged.
  const Case cases[] = {
      {"text/html; CHARSET=UTF-8", 0, true, 2},   {"text/html; charset=\"utf-8\"", 0, true, 2},
      {"text/html; Charset='Utf-8'", 0, true, 2}, {"text/html; charset=gbk", 0, false, 1},
      {"text/html; charset=utf-8", 1, false, 1},  // the caller's GBK wins
  };
  for (const Case& c : cases) {
    RecordingServer server([&](const RawRequest&) {
      return HttpAnswer(200, utf8, std::string("Content-Type: ") + c.contentType + "\r\n");
    });
    for (AccessMethod m : kBothMethods) {
      SCOPED_TRACE(std::string(Name(m)) + " " + c.contentType);
      HttpEngine engine;
      int mode = c.modeIn;
      Text text = engine.Request(m, server.Url("/"), Text(), mode);
      // Text holds GB bytes, so a body taken for GBK passes through as it came, even though it is
      // really UTF-8 here.
      EXPECT_EQ(text, c.converted ? Utf8ToGb(utf8) : utf8);
      EXPECT_EQ(mode, c.modeOut);
    }
  }
}

TEST(HttpEngineTest, ErrorStatusGzipAndRedirectAnswersComeBackAsText) {
  const std::string page = "<p>hello \xE4\xB8\xAD\xE6\x96\x87</p>";  // UTF-8, found by detection
  RecordingServer server([&](const RawRequest& r) {
    std::string path = Path(r);
    if (path == "/500") return HttpAnswer(500, "server error page");
    // No header announces the compression, so the engine has to recognise it from the body. The
    // next route does announce it, and the same expected text shows that the body is inflated
    // exactly once in both cases.
    if (path == "/gzip") return HttpAnswer(200, Gzip(page));
    if (path == "/gzip-encoded") return HttpAnswer(200, Gzip(page), "Content-Encoding: gzip\r\n");
    // The redirect's charset must not count: only the final answer's headers do.
    if (path == "/moved") return HttpAnswer(302, "", "Location: /final\r\nContent-Type: text/html; charset=utf-8\r\n");
    // These are GBK bytes. Had the redirect's charset stuck, they would be decoded as UTF-8: the
    // text would not match and the mode would come back as 2, not 1.
    if (path == "/final") return HttpAnswer(200, "\xD6\xD0\xCE\xC4 arrived");
    return HttpAnswer(404, "not found");
  });
  struct Case {
    const char* path;
    Text expected;
    int modeOut;
  };
  // Error pages count as answers and their text is returned. Plain ASCII gives no sign of UTF-8,
  // so those rows report mode 1.
  const Case cases[] = {{"/500", "server error page", 1},
                        {"/gzip", Gb("<p>hello 中文</p>"), 2},
                        {"/gzip-encoded", Gb("<p>hello 中文</p>"), 2},
                        {"/moved", Gb("中文 arrived"), 1},
                        {"/missing", "not found", 1}};
  for (AccessMethod m : kBothMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(m)) + " " + c.path);
      HttpEngine engine;
      int mode = 0;
      EXPECT_EQ(engine.Request(m, server.Url(c.path), Text(), mode), c.expected);
      EXPECT_EQ(mode, c.modeOut);
    }
  }
}

TEST(HttpEngineTest, PostRedirectedToGetArrivesWithoutABody) {
  RecordingServer server([](const RawRequest& r) {
    // A 302 after a POST is followed with a GET, as browsers do it.
    return Path(r) == "/post" ? HttpAnswer(302, "", "Location: /after\r\n") : HttpAnswer(200, "after");
  });
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    HttpEngine engine;
    int mode = 0;
    // A limit of 3 seconds makes a hang here fail soon, where the default limit is 120 seconds.
    EXPECT_EQ(engine.Request(m, server.Url("/post"), "a=1&b=2", mode, 3), "after");
    RawRequest r = server.Last();
    EXPECT_EQ(r.RequestLine(), "GET /after HTTP/1.1");
    // A length left over from the POST would announce a body that never comes and leave a server
    // waiting for it.
    EXPECT_FALSE(r.HasHeader("Content-Length"));
  }
}

TEST(HttpEngineTest, AnswerCutOffMidBodyIsAFailure) {
  // The first answer promises 1000 bytes and delivers 11. The second sends a full chunk but not
  // the zero-sized one that ends a chunked body, so its end is missing although no chunk is
  // broken.
  const std::string cuts[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part",
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
  };
  for (const std::string& cut : cuts) {
    RawTestServer server([&](RawConnection& c) {
      RawRequest r;
      if (c.ReadRequest(r)) c.Send(cut);
    });
    for (AccessMethod m : kBothMethods) {
      // Skips the 17 bytes of the status line with its line break and shows the 20 that follow,
      // for example "Content-Length: 1000".
      SCOPED_TRACE(std::string(Name(m)) + " " + cut.substr(17, 20));
      HttpEngine engine;
      EXPECT_EQ(Get(engine, m, server.BaseUrl() + "/"), "");
    }
  }
}

TEST(HttpEngineTest, LongHeaderBlockKeepsItsCookiesAndCharset) {
  // About 6 KB of headers before the ones that matter: the answer's cookie
  // must still be stored and its charset still read.
  std::string filler;
  // Ten lines of 104 bytes and fifty of 105 make 6290 bytes.
  for (int i = 0; i < 60; ++i) filler += "X-Filler-" + std::to_string(i) + ": " + std::string(90, 'f') + "\r\n";
  const std::string utf8 = "\xE4\xB8\xAD \xF0\x9F\x98\x80";
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    // A separate cookie for each method, so that one method cannot pass on a cookie the other has
    // left behind.
    const std::string cookie = m == AccessMethod::Direct ? "longhead1=yes" : "longhead2=yes";
    RecordingServer server([&](const RawRequest& r) {
      // Sends the Cookie header back as the body, so the test reads from the answer what the
      // engine sent.
      if (Path(r) == "/echo") return HttpAnswer(200, r.Header("Cookie"));
      return HttpAnswer(
          200, utf8, filler + "Set-Cookie: " + cookie + "; Path=/\r\n" + "Content-Type: text/html; charset=utf-8\r\n");
    });
    HttpEngine engine;
    int mode = 0;
    EXPECT_EQ(engine.Request(m, server.Url("/login"), Text(), mode), Utf8ToGb(utf8));
    EXPECT_EQ(mode, 2);
    EXPECT_THAT(Get(engine, m, server.Url("/echo")), HasSubstr(cookie));
  }
}

// --- cookies -----------------------------------------------------------------

class CookieTest : public ::testing::Test {
 protected:
  // "/set?name=value" sets that cookie (substr(5) drops "/set?"), and other paths echo the Cookie
  // header. The brackets keep an echo without cookies apart from a failed request: the one is
  // "[]", the other an empty text.
  CookieTest()
      : server_([](const RawRequest& r) {
          std::string path = Path(r);
          if (path.rfind("/set?", 0) == 0)
            return HttpAnswer(200, "set", "Set-Cookie: " + path.substr(5) + "; Path=/\r\n");
          return HttpAnswer(200, "[" + r.Header("Cookie") + "]");
        }) {}
  // ASSERT_EQ leaves only this helper, not the test that called it. After a failed Set the test
  // goes on and its later checks fail too.
  void Set(HttpEngine& e, AccessMethod m, const std::string& cookie) {
    ASSERT_EQ(Get(e, m, server_.Url("/set?" + cookie)), "set");
  }
  Text Echo(HttpEngine& e, AccessMethod m) { return Get(e, m, server_.Url("/echo")); }

  RecordingServer server_;
};

// Three site entries on one host with three users must each keep their own
// login: method 1's cookies belong to the site entry (the engine, its copies
// and the engines made for it), not to the host.
TEST_F(CookieTest, MethodOneKeepsCookiesPerSiteEntryAcrossResets) {
  // Both talk to the same host, so only the owner of the jar can tell their cookies apart.
  HttpEngine a, b;
  Set(a, AccessMethod::Direct, "entry1=one");
  EXPECT_THAT(Echo(b, AccessMethod::Direct), Not(HasSubstr("entry1=one")));
  // Copied before the reset, to show afterwards that the two still share the method 1 jar.
  HttpEngine copy = a;
  a.ResetSession();
  EXPECT_THAT(Echo(a, AccessMethod::Direct), HasSubstr("entry1=one"));
  EXPECT_THAT(Echo(copy, AccessMethod::Direct), HasSubstr("entry1=one"));
  // A new session keeps the method 1 jar but starts with method 2 cookies of its own. The last
  // check of the test shows that second half: a cookie set in a's session does not reach the
  // helper.
  HttpEngine helper = a.WithNewSession();
  EXPECT_THAT(Echo(helper, AccessMethod::Direct), HasSubstr("entry1=one"));
  // The two methods do not share cookies even within one engine.
  EXPECT_THAT(Echo(a, AccessMethod::ViaProxy), Not(HasSubstr("entry1=one")));
  Set(a, AccessMethod::ViaProxy, "entry2=two");
  EXPECT_THAT(Echo(helper, AccessMethod::ViaProxy), Not(HasSubstr("entry2=two")));
}

TEST_F(CookieTest, MethodTwoKeepsCookiesPerEngineAndItsCopies) {
  HttpEngine a, other;
  Set(a, AccessMethod::ViaProxy, "own2=two");
  HttpEngine copy = a;
  EXPECT_THAT(Echo(a, AccessMethod::ViaProxy), HasSubstr("own2=two"));
  EXPECT_THAT(Echo(copy, AccessMethod::ViaProxy), HasSubstr("own2=two"));
  EXPECT_THAT(Echo(other, AccessMethod::ViaProxy), Not(HasSubstr("own2=two")));
  EXPECT_THAT(Echo(other, AccessMethod::Direct), Not(HasSubstr("own2=two")));

  a.ResetSession();
  // Compared in full: after the reset no cookie at all may be left, not merely this one.
  EXPECT_EQ(Echo(a, AccessMethod::ViaProxy), "[]");
  // A copy made before the reset keeps the session it shared.
  EXPECT_THAT(Echo(copy, AccessMethod::ViaProxy), HasSubstr("own2=two"));
  // From here on both sides hold different sessions. The new cookie must reach a and must stay out
  // of the copy.
  Set(a, AccessMethod::ViaProxy, "after2=new");
  EXPECT_THAT(Echo(a, AccessMethod::ViaProxy), HasSubstr("after2=new"));
  EXPECT_THAT(Echo(copy, AccessMethod::ViaProxy), Not(HasSubstr("after2=new")));
}

TEST_F(CookieTest, FetchBytesCarriesTheEnginesMethodTwoCookies) {
  HttpEngine a, other;
  Set(a, AccessMethod::ViaProxy, "fetch2=img");
  // The echo is never empty, so the result comes from the first request, which uses method 2, and
  // not from the second try through method 1.
  EXPECT_THAT(a.FetchBytes(server_.Url("/echo")), HasSubstr("fetch2=img"));
  EXPECT_THAT(other.FetchBytes(server_.Url("/echo")), Not(HasSubstr("fetch2=img")));
}

TEST_F(CookieTest, MethodOneJarsAreSafeUnderManyThreads) {
  constexpr int kThreads = 8;
  HttpEngine shared;  // its copies on every thread: one jar used at once
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < kThreads; ++i) {
    // The copy is made while the thread is being created, when earlier threads may already be
    // using the same jar. The index is captured by value because the loop goes on changing it.
    threads.emplace_back([&, i, copy = shared] {
      // own has a jar to itself, while jarCopy works on the jar that the threads share. The first
      // shows whether cookies leak between jars, the second whether writes at the same time get
      // lost.
      HttpEngine own, jarCopy = copy;
      const std::string cookie = "conc" + std::to_string(i) + "=v" + std::to_string(i);
      if (Get(own, AccessMethod::Direct, server_.Url("/set?" + cookie)) != "set") ++failures;
      if (Get(jarCopy, AccessMethod::Direct, server_.Url("/set?" + cookie)) != "set") ++failures;
      for (int k = 0; k < 10; ++k) {
        const Text echo = Echo(own, AccessMethod::Direct);
        // A semicolon separates cookies in the header, so finding one means that a cookie from
        // another jar got in.
        if (echo.find(cookie) == Text::npos || echo.find(';') != Text::npos) ++failures;  // its cookie alone
        if (Echo(jarCopy, AccessMethod::Direct).find(cookie) == Text::npos) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Read after all threads have joined: the shared jar must hold the cookies of all eight.
  Text all = Echo(shared, AccessMethod::Direct);
  for (int i = 0; i < kThreads; ++i) EXPECT_THAT(all, HasSubstr("conc" + std::to_string(i) + "=v" + std::to_string(i)));
}

// --- connections, time-outs, proxies -------------------------------------------

TEST(HttpEngineTest, SequentialRequestsReuseOneConnection) {
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    RecordingServer server;
    HttpEngine engine;
    for (int i = 0; i < 20; ++i) {
      int mode = 0;
      ASSERT_EQ(engine.Request(m, server.Url("/k"), "n=" + std::to_string(i), mode), "ok");
    }
    // Twenty POSTs over one connection. This also needs each answer to be read to its end, since a
    // connection with unread bytes cannot carry the next request.
    EXPECT_EQ(server.ConnectionCount(), 1);
  }
}

// Sites take turns, as in a run: every engine keeps its own connection
// whichever thread sends its request and however many other sites talk
// between two of its requests.
TEST(HttpEngineTest, EachEngineKeepsItsConnectionWhileOthersTakeTurns) {
  // Eleven other engines send between two requests of any one of them. A connection pool shared by
  // the engines and smaller than that would drop connections, and the counts below would rise
  // above 1.
  constexpr int kSites = 12;
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    std::vector<std::unique_ptr<RecordingServer>> servers;
    std::vector<HttpEngine> engines(kSites);
    // Held by pointer because a RecordingServer cannot move: it owns a mutex, and its server's
    // callback keeps its address.
    for (int i = 0; i < kSites; ++i) servers.push_back(std::make_unique<RecordingServer>());
    for (int round = 0; round < 4; ++round) {
      for (int i = 0; i < kSites; ++i) {
        // Odd rounds from a worker (the posting thread), even ones here on
        // the window's thread.
        Text answer;
        // Writes to answer by reference, which is sound because the worker is joined before the
        // value is read.
        auto send = [&] { answer = Get(engines[static_cast<std::size_t>(i)], m, servers[i]->Url("/r")); };
        if (round % 2 == 1) {
          // A new thread each time, so a connection tied to the thread that opened it would not be
          // found again.
          std::thread(send).join();
        } else {
          send();
        }
        ASSERT_EQ(answer, "ok");
      }
    }
    for (int i = 0; i < kSites; ++i) EXPECT_EQ(servers[i]->ConnectionCount(), 1) << "site " << i;
  }
}

// Counts the entries of this process under /proc, so it works on Linux only. The directory
// iterator's own descriptor is counted too, on every call alike, so differences between two calls
// come out right.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Waits until the server has seen `count` connections closed by the client.
int ClosedWithin2s(const RecordingServer& server, int count) {
  // At most 200 waits of 10 ms. The count is returned as it then stands, so a failure shows how
  // many connections were closed.
  for (int i = 0; i < 200 && server.ClosedCount() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return server.ClosedCount();
}

// A site that has ended gives its connection and handles back: the
// descriptors of many engines that each sent a request return to where they
// were, and the next request opens a new connection.
TEST(HttpEngineTest, ClosedConnectionsGiveTheirDescriptorsBack) {
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    RecordingServer server;
    std::vector<HttpEngine> engines(60);
    ASSERT_EQ(Get(engines[0], m, server.Url("/warm")), "ok");  // libcurl's one-time set-up first
    engines[0].CloseConnections();
    ASSERT_EQ(ClosedWithin2s(server, 1), 1);
    // Taken after the warm-up connection is seen closed; its descriptors would otherwise raise the
    // base and spoil the sums below.
    const int before = OpenDescriptors();
    for (HttpEngine& engine : engines) ASSERT_EQ(Get(engine, m, server.Url("/a")), "ok");
    // Each keeps its connection meanwhile (both ends are in this process).
    EXPECT_GE(OpenDescriptors(), before + 120);
    // Still only the warm-up connection: no engine has closed its own yet.
    EXPECT_EQ(server.ClosedCount(), 1);
    for (HttpEngine& engine : engines) engine.CloseConnections();
    // The warm-up connection and the sixty just closed.
    EXPECT_EQ(ClosedWithin2s(server, 61), 61);
    EXPECT_LE(OpenDescriptors(), before + 60);  // only the server's ends, closed when it ends
    EXPECT_EQ(Get(engines[0], m, server.Url("/b")), "ok");
    // One for the warm-up, sixty for the engines and one opened now. It also shows that an engine
    // can be used again after CloseConnections().
    EXPECT_EQ(server.ConnectionCount(), 62);
  }
}

TEST(HttpEngineTest, MethodOneKeepsTheWindowThreadLiveUntilItsDeadline) {
  ASSERT_TRUE(PumpServesThisThread());  // the test main installs the program's pump
  // Accepts the connection and never answers, so only the engine's own limit can end the request.
  RawTestServer silent([](RawConnection& c) { c.Hold(); });
  RecordingServer quick;
  HttpEngine engine;
  int ticks = 0;
  Text nested;
  QTimer timer;
  // Ticks arrive only if the waiting request lets Qt process events on this thread.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Handlers run while the request waits, and may start requests of their own.
    if (++ticks == 1) {
      // The counter has already been raised, so ticks that arrive while this nested request waits
      // do not start another one.
      HttpEngine other;
      nested = Get(other, AccessMethod::Direct, quick.Url("/nested"));
    }
  });
  timer.start(20);
  const auto start = std::chrono::steady_clock::now();
  // The last argument is the limit, here one second.
  EXPECT_EQ(Get(engine, AccessMethod::Direct, silent.BaseUrl() + "/", 0, 1), "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  timer.stop();
  // The 50 ms below the limit allow for timer rounding, and the wide upper bound for a busy
  // machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  // About 50 ticks of 20 ms fit into the second. Ten are enough to show a live thread without
  // depending on its speed.
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(nested, "ok");
}

TEST(HttpEngineTest, MethodTwoWaitsWithoutProcessingEventsUntilItsLimit) {
  RawTestServer silent([](RawConnection& c) { c.Hold(); });
  HttpEngine engine;
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get(engine, AccessMethod::ViaProxy, silent.BaseUrl() + "/", 0, 1), "");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The timer has been due many times by now. A count of zero means that not one event was handled
  // during the wait, so a caller of method 2 need not expect its handlers to run in between.
  EXPECT_EQ(ticks, 0);
  timer.stop();
  EXPECT_GE(elapsed, std::chrono::milliseconds(950));
  EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(HttpEngineTest, MethodOneDeadlineHoldsOnAWorkerThreadToo) {
  RawTestServer silent([](RawConnection& c) { c.Hold(); });
  // Starts with a value the engine would not return, so the empty text at the end must come from
  // the request.
  Text result = "unset";
  std::thread caller([&] {
    HttpEngine engine;
    result = Get(engine, AccessMethod::Direct, silent.BaseUrl() + "/", 0, 1);
  });
  caller.join();
  EXPECT_EQ(result, "");
}

// Sets the environment's proxy for the life of the object.
class ScopedProxyEnvironment {
 public:
  // Clears both spellings of the variables before it sets one, since a no_proxy from the outside
  // could exempt the local target and make the test pass or fail by machine. The environment
  // belongs to the whole process, so the object should live no longer than its test.
  explicit ScopedProxyEnvironment(const std::string& proxy) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) {
      const char* old = std::getenv(name);
      // nullopt means the variable was not set at all, which is kept apart from one set to an
      // empty text.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    // Must follow the loop, which clears this very variable.
    setenv("http_proxy", proxy.c_str(), 1);
  }
  ~ScopedProxyEnvironment() {
    // Removed first, because the loop restores only variables that had a value. Without this an
    // http_proxy that was unset before would stay behind for later tests.
    unsetenv("http_proxy");
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HttpEngineTest, OnlyMethodTwoGoesThroughTheEnvironmentsProxy) {
  RecordingServer target([](const RawRequest&) { return HttpAnswer(200, "direct"); });
  // Answers by itself and forwards nothing, so the text of the answer tells which way the request
  // went.
  RecordingServer proxy([](const RawRequest&) { return HttpAnswer(200, "via proxy"); });
  ScopedProxyEnvironment environment(proxy.Url(""));
  HttpEngine engine;
  EXPECT_EQ(Get(engine, AccessMethod::Direct, target.Url("/p")), "direct");
  EXPECT_EQ(Get(engine, AccessMethod::ViaProxy, target.Url("/p")), "via proxy");
  // A client that talks to a proxy puts the full URL in the request line, not just the path.
  EXPECT_EQ(proxy.Last().RequestLine(), "GET " + target.Url("/p") + " HTTP/1.1");
}

// --- sites that misbehave ------------------------------------------------------

// Sends a chunked answer that never ends, until the client goes away.
void EndlessChunks(RawConnection& c) {
  RawRequest r;
  if (!c.ReadRequest(r)) return;
  if (!c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
  const std::string block(64 * 1024, 'x');
  char size[32];
  // The size line of a chunk is hexadecimal: 64 * 1024 bytes give "10000".
  std::snprintf(size, sizeof size, "%zx\r\n", block.size());
  // Ends when a send fails because the client has gone, or when the server is told to stop;
  // without the second check its shutdown could wait on this loop.
  while (!c.stopping() && c.Send(size + block + "\r\n")) {
  }
}

struct FailureLines {
  std::vector<Text> lines;
  // The engine keeps a callback that points to this object, so it must stay in place for as long
  // as the engine may report a failure.
  void Attach(HttpEngine& e) {
    e.SetFailureLog([this](const Text& line) { lines.push_back(line); });
  }
};

TEST(UntrustedSiteTest, AnswerPastTheCapFailsThatRequestWithALine) {
  RawTestServer endless(EndlessChunks);
  // One byte on either side of the rule: an answer of exactly the cap still passes.
  const std::string overCap(kMaxAnswerBytes + 1, 'y'), atCap(kMaxAnswerBytes, 'z');
  RecordingServer sized([&](const RawRequest& r) { return HttpAnswer(200, Path(r) == "/over" ? overCap : atCap); });
  struct Case {
    const char* what;
    std::string url;
    bool fails;
  };
  const Case cases[] = {{"an endless chunked stream", endless.BaseUrl() + "/", true},
                        {"one byte past the cap", sized.Url("/over"), true},
                        {"exactly the cap", sized.Url("/at"), false}};
  for (AccessMethod m : kBothMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(m)) + ": " + c.what);
      HttpEngine engine;
      FailureLines log;
      log.Attach(engine);
      // Mode 1 takes the body as GBK and leaves its length alone, so the size can be compared with
      // the cap.
      const Text answer = Get(engine, m, c.url, 1);
      if (c.fails) {
        EXPECT_EQ(answer, "");
        EXPECT_EQ(engine.LastOutcome().failure, RequestFailure::TooLarge);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(GbToUtf8(log.lines[0]), HasSubstr("过大"));
      } else {
        EXPECT_EQ(answer.size(), kMaxAnswerBytes);
        EXPECT_TRUE(log.lines.empty());
      }
    }
  }
  // An image may be larger than a page, up to its own cap; past it nothing
  // is asked a second time.
  const std::string bigImage(kMaxAnswerBytes + 100, 'i');
  RecordingServer images([&](const RawRequest& r) {
    return HttpAnswer(200, Path(r) == "/big" ? bigImage : std::string(kMaxImageBytes + 1, 'j'));
  });
  HttpEngine engine;
  EXPECT_EQ(engine.FetchBytes(images.Url("/big")).size(), bigImage.size());
  EXPECT_EQ(engine.FetchBytes(images.Url("/huge")), "");
  EXPECT_EQ(engine.LastOutcome().failure, RequestFailure::TooLarge);
  // One request for each address: a refusal for size does not start the second try that an empty
  // answer gets.
  EXPECT_EQ(images.Requests().size(), 2u);
}

// A stop set while a request hangs ends it within a second, on every kind of
// caller, and no request starts after it.
TEST(UntrustedSiteTest, StopEndsAHangingRequestAndLetsNoneStart) {
  RawTestServer silent([](RawConnection& c) {
    RawRequest r;
    while (c.ReadRequest(r, 60000)) c.Hold();
  });
  struct Case {
    const char* what;
    AccessMethod method;
    bool onWorker;
  };
  const Case cases[] = {{"method 1 on the window's thread", AccessMethod::Direct, false},
                        {"method 1 on a worker", AccessMethod::Direct, true},
                        {"method 2 on the window's thread", AccessMethod::ViaProxy, false},
                        {"method 2 on a worker", AccessMethod::ViaProxy, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine is given the flag's address, so the flag is declared first and outlives it.
    std::atomic<bool> stop{false};
    HttpEngine engine;
    engine.SetStopFlag(&stop);
    FailureLines log;
    log.Attach(engine);
    std::thread stopper([&] {
      // Gives the request time to connect and start waiting, so that the stop meets it under way.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stop.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    Text answer = "unset";
    RequestFailure failure = RequestFailure::None;
    // Reads the outcome on the thread that sent the request, before anything else can use the
    // engine.
    auto send = [&] {
      int mode = 0;
      answer = engine.Request(c.method, silent.BaseUrl() + "/login", "a=1", mode);
      failure = engine.LastOutcome().failure;
    };
    if (c.onWorker) {
      std::thread(send).join();
    } else {
      send();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_EQ(answer, "");
    EXPECT_EQ(failure, RequestFailure::Stopped);
    // 200 ms until the stop, one second for the engine to notice it and 500 ms to spare.
    EXPECT_LT(elapsed, std::chrono::milliseconds(1700));  // the default limit is 120 s
    // The flag stays set. The two calls below must fail without a connection, which the unchanged
    // count shows.
    const int connections = silent.ConnectionCount();
    EXPECT_EQ(Get(engine, c.method, silent.BaseUrl() + "/next"), "");
    EXPECT_EQ(engine.FetchBytes(silent.BaseUrl() + "/img.jpg"), "");
    EXPECT_EQ(silent.ConnectionCount(), connections);
    EXPECT_TRUE(log.lines.empty());  // a stop is no failure to report
  }
}

TEST(UntrustedSiteTest, ABodyIsNeverSentAgainToAnotherOrigin) {
  RecordingServer other([](const RawRequest&) { return HttpAnswer(200, "other"); });
  // A 307 or 308 tells the client to repeat the same method with the same body, whereas a 302
  // turns a POST into a GET. That is why only the first two are refused when they lead to another
  // origin.
  RecordingServer site([&](const RawRequest& r) {
    const std::string path = Path(r);
    if (path == "/307-elsewhere") return HttpAnswer(307, "", "Location: " + other.Url("/steal") + "\r\n");
    if (path == "/308-elsewhere") return HttpAnswer(308, "", "Location: " + other.Url("/steal") + "\r\n");
    // Moving to https does not excuse it: the target is still another origin, and the body would
    // be sent there.
    if (path == "/307-https") return HttpAnswer(307, "", "Location: https://" + other.HostPort() + "/steal\r\n");
    if (path == "/307-here") return HttpAnswer(307, "", "Location: /landed\r\n");
    if (path == "/302-elsewhere") return HttpAnswer(302, "", "Location: " + other.Url("/as-get") + "\r\n");
    // Returns the body it got, so the redirect within the site shows that the form was sent again
    // there.
    return HttpAnswer(200, "landed " + r.body);
  });
  struct Case {
    const char* path;
    Text answer;
    bool otherReached;
  };
  const Case cases[] = {{"/307-elsewhere", "", false},
                        {"/308-elsewhere", "", false},
                        {"/307-https", "", false},
                        {"/307-here", "landed username=admin&password=secret", false},
                        {"/302-elsewhere", "other", true}};  // becomes a GET without the body
  for (AccessMethod m : kBothMethods) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(m)) + " " + c.path);
      // The other server is shared by all cases, so only the growth of its list counts.
      const std::size_t before = other.Requests().size();
      HttpEngine engine;
      FailureLines log;
      log.Attach(engine);
      int mode = 1;
      EXPECT_EQ(engine.Request(m, site.Url(c.path), "username=admin&password=secret", mode), c.answer);
      const std::vector<RawRequest> seen = other.Requests();
      ASSERT_EQ(seen.size() - before, c.otherReached ? 1u : 0u);
      if (c.otherReached) {
        EXPECT_EQ(seen.back().body, "");
      }
      // An empty expected answer marks the refused cases. They must name their reason and write a
      // single line.
      if (c.answer.empty()) {
        EXPECT_EQ(engine.LastOutcome().failure, RequestFailure::RedirectRefused);
        EXPECT_EQ(log.lines.size(), 1u);
      }
    }
  }
}

TEST(UntrustedSiteTest, FailuresSayWhatWentWrong) {
  // A port that was just free: nothing listens there.
  int freePort = 0;
  {
    RawTestServer probe([](RawConnection&) {});
    // The probe ends with this block and gives its port back, so a connection to it is refused at
    // once.
    freePort = probe.port();
  }
  RecordingServer error([](const RawRequest&) { return HttpAnswer(502, "bad gateway"); });
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    HttpEngine engine;
    EXPECT_EQ(Get(engine, m, "http://127.0.0.1:" + std::to_string(freePort) + "/"), "");
    EXPECT_EQ(engine.LastOutcome().failure, RequestFailure::ConnectionRefused);
    EXPECT_EQ(Get(engine, m, error.Url("/")), "bad gateway");
    // An error status with a page is a completed request: no failure, and the code is found in
    // status. It also shows that the refusal from the request before does not stick to the engine.
    EXPECT_EQ(engine.LastOutcome().failure, RequestFailure::None);
    EXPECT_EQ(engine.LastOutcome().status, 502);
  }
  // A thumbnail address on a link-local network is never fetched.
  HttpEngine engine;
  // One IPv4 literal and one bracketed IPv6 literal with a port, so both ways of writing such a
  // host are recognised.
  for (const char* url : {"http://169.254.169.254/latest/meta-data", "http://[fe80::1]:80/x.jpg"}) {
    EXPECT_EQ(engine.FetchBytes(url), "") << url;
    EXPECT_EQ(engine.LastOutcome().failure, RequestFailure::AddressRefused) << url;
  }
}

// --- TLS -----------------------------------------------------------------------

class TlsTest : public ::testing::Test {
 protected:
  // Made once for the whole suite, since every test can use the same certificate.
  static void SetUpTestSuite() { certificate_ = new test::TestCertificate(); }
  static void TearDownTestSuite() {
    delete certificate_;
    certificate_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // server.
    ASSERT_TRUE(certificate_->ok()) << "openssl could not make a certificate";
    server_ = std::make_unique<test::TestHttpServer>(certificate_->certFile(), certificate_->keyFile());
    server_->server().Get(
        "/secure", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    // Refers to plain_ only when a request comes in, so the order in which the two servers are
    // built does not matter here.
    server_->server().Get(
        "/down", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain_.Url("/plain")); });
    // Comes after the routes are registered, so no request can meet a server without them.
    server_->Start();
  }
  // The extra trust is shared by the process. Left in place it would let the self-signed
  // certificate pass in a later test that expects a refusal.
  void TearDown() override { testing::SetExtraTrustedCertificates(""); }

  static test::TestCertificate* certificate_;
  std::unique_ptr<test::TestHttpServer> server_;
  // The two servers redirect to each other. The address of the TLS server is read when a request
  // arrives, by which time SetUp has made and started it.
  RecordingServer plain_{[this](const RawRequest& r) {
    if (Path(r) == "/up") return HttpAnswer(302, "", "Location: " + server_->BaseUrl() + "/secure\r\n");
    return HttpAnswer(200, "plain");
  }};
};

test::TestCertificate* TlsTest::certificate_ = nullptr;

TEST_F(TlsTest, SelfSignedCertificateIsRefused) {
  HttpEngine engine;
  for (AccessMethod m : kBothMethods) EXPECT_EQ(Get(engine, m, server_->BaseUrl() + "/secure"), "") << Name(m);
  EXPECT_EQ(engine.FetchBytes(server_->BaseUrl() + "/secure"), "");
}

TEST_F(TlsTest, TrustedServerIsReachedAtThePortTheUrlNames) {
  testing::SetExtraTrustedCertificates(certificate_->certFile());
  HttpEngine engine;
  for (AccessMethod m : kBothMethods) {
    SCOPED_TRACE(Name(m));
    EXPECT_EQ(Get(engine, m, server_->BaseUrl() + "/secure"), "secure");  // an ephemeral port, not 443
    EXPECT_EQ(Get(engine, m, plain_.Url("/up")), "secure");               // http redirected to https
    // Following the redirect would give "plain"; the empty text shows that the engine stopped at
    // it.
    EXPECT_EQ(Get(engine, m, server_->BaseUrl() + "/down"), "");          // never back down to http
  }
}

// --- FetchBytes ------------------------------------------------------------------

TEST(FetchBytesTest, GetsRawBytesThroughMethodTwoAndInflatesGzip) {
  // The length is given because the data holds zero bytes: without it the string would end after 8
  // of its 11 bytes.
  const std::string image("\x89PNG\r\n\x1A\n\0\0\xFF", 11);
  RecordingServer server([&](const RawRequest& r) {
    // Only the image type is announced, not the compression, so inflating must rest on the body
    // itself.
    return HttpAnswer(200, Path(r) == "/gz" ? Gzip(image) : image, "Content-Type: image/png\r\n");
  });
  HttpEngine engine;
  EXPECT_EQ(engine.FetchBytes(server.Url("/img.png")), image);
  RawRequest r = server.Last();
  EXPECT_EQ(r.RequestLine(), "GET /img.png HTTP/1.1");
  // With no referer given, the image's own address serves as one.
  EXPECT_EQ(r.Header("Referer"), server.Url("/img.png"));
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("User-Agent"), kDefaultUserAgent);
  // Method 1 sends this header and method 2 does not, so its absence shows which method was used.
  EXPECT_FALSE(r.HasHeader("Accept-Language"));
  EXPECT_EQ(engine.FetchBytes(server.Url("/gz")), image);
}

TEST(FetchBytesTest, EmptyAnswerIsFetchedOnceMoreThroughMethodOne) {
  int served = 0;
  // Empty for the first request and filled from the second on, so the result reveals a second try.
  RecordingServer server([&](const RawRequest&) { return HttpAnswer(200, ++served == 1 ? "" : "second"); });
  HttpEngine engine;
  EXPECT_EQ(engine.FetchBytes(server.Url("/img")), "second");
  std::vector<RawRequest> requests = server.Requests();
  // Fatal, because the lines below index the second request.
  ASSERT_EQ(requests.size(), 2u);
  // Accept-Language tells the two methods apart again: the first request lacks it, the second try
  // has it.
  EXPECT_FALSE(requests[0].HasHeader("Accept-Language"));
  EXPECT_EQ(requests[1].Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(requests[1].Header("Referer"), server.Url("/img"));

  RecordingServer empty([](const RawRequest&) { return HttpAnswer(200, ""); });
  EXPECT_EQ(engine.FetchBytes(empty.Url("/none")), "");
  // When the second try is empty too the result is empty and no third request follows.
  EXPECT_EQ(empty.Requests().size(), 2u);
}

}  // namespace
}  // namespace pm
