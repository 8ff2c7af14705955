/*
 * Fetches one address with a curl handle of its own and turns the outcome into a ProbeResult.
 * ProbeAddress sets the options, runs the transfer, then reads timings, certificate and status
 * from the same handle. Meanwhile OnBody gathers the answer in a Sink on ProbeAddress's stack and
 * OnProgress polls the caller's stop flag; either can end the transfer early. Describe words a
 * curl failure for the result.
 */
#include "net/site_probe.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "net/http_engine.h"
#include "net/trusted_certificates.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/gbtext.h"

namespace pm {
namespace {

struct Sink {
  std::string body;
  bool tooLarge = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // An answer of exactly kMaxProbeBytes still fits; a piece that would go past it is dropped
  // whole. The flag keeps the cause, since curl itself only reports a write error.
  if (sink->body.size() + n > kMaxProbeBytes) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->body.append(data, n);
  return n;
}

// Called about once a second and on every transfer step: a set stop flag ends it.
int OnProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// The leaf certificate's end date, from the chain curl collected.
std::string ExpireDateOf(CURL* h) {
  // The list belongs to the curl handle, so the date leaves here as a copy. An empty string stands
  // for no chain or no matching entry.
  struct curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_CERTINFO, &info) != CURLE_OK || info == nullptr || info->num_of_certs < 1)
    return {};
  static constexpr char kKey[] = "Expire date:";
  for (curl_slist* item = info->certinfo[0]; item != nullptr; item = item->next) {
    if (std::strncmp(item->data, kKey, sizeof kKey - 1) == 0) return item->data + sizeof kKey - 1;
  }
  return {};
}

Text Describe(CURLcode code, long connectErrno) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return Gb("域名解析失败");
    case CURLE_COULDNT_CONNECT: return connectErrno != 0 ? Gb("连接被拒绝") : Gb("无法连接");
    case CURLE_OPERATION_TIMEDOUT: return Gb("超时无响应");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR: return Gb("HTTPS 证书无效或握手失败");
    case CURLE_WRITE_ERROR: return Gb("应答过大");
    case CURLE_URL_MALFORMAT: return Gb("地址无效");
    case CURLE_ABORTED_BY_CALLBACK: return Gb("已停止");
    default: return Gb("无应答");
  }
}

}  // namespace

int CertificateDaysLeft(const std::string& expireDate, std::int64_t nowSeconds) {
  std::tm tm{};
  // Parsing stops after the year, so a trailing "GMT" is left unread.
  const char* end = ::strptime(expireDate.c_str(), " %b %d %H:%M:%S %Y", &tm);
  if (end == nullptr) return ProbeResult::kNoCertificate;
  const std::int64_t expires = ::timegm(&tm);  // the date is in GMT
  // Adding 86399 before dividing rounds up: 90000 seconds left give 176399 / 86400 = 2, and 0
  // stays 0.
  const std::int64_t seconds = expires - nowSeconds;
  // Started days count: a certificate made for five days shows 5 until a
  // whole day has gone, one with an hour left shows 1, an hour past its end -1.
  return static_cast<int>(seconds >= 0 ? (seconds + 86399) / 86400 : -((-seconds + 86399) / 86400));
}

ProbeResult ProbeAddress(const Text& url, int timeLimitMs, bool useProxy, const std::atomic<bool>* stop) {
  // A local static is initialised once even when several threads probe together, so the global
  // setup is not repeated here.
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
  ProbeResult result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) {
    result.error = Gb("无应答");
    return result;
  }
  CURL* h = handle.get();
  Sink sink;
  const std::string address = GbToUtf8(url);
  const bool https = address.rfind("https://", 0) == 0;
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  // Keeps curl from using signals for its timeouts, which would be unsafe with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https address may not be redirected down to plain http; an http one may go to either.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
  const std::string extraCa = ExtraTrustedCertificatesFile();
  if (!extraCa.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, extraCa.c_str());
  if (!useProxy) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLimitMs));
  curl_easy_setopt(h, CURLOPT_USERAGENT, kDefaultUserAgent);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (stop != nullptr) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, stop);
  }

  const CURLcode code = curl_easy_perform(h);
  curl_off_t total = 0, firstByte = 0;
  curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &total);
  curl_easy_getinfo(h, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
  // curl counts in microseconds: 1234567 becomes 1234 ms. Failed probes get this time too.
  result.totalMs = static_cast<std::int64_t>(total / 1000);
  // Read before the error check, so a failed probe can still report the days if a chain was
  // collected. An http address redirected to https keeps kNoCertificate, because the scheme tested
  // is that of the original address.
  if (https) {
    const std::string expires = ExpireDateOf(h);
    if (!expires.empty()) result.certificateDaysLeft = CertificateDaysLeft(expires, TheClock().WallMs() / 1000);
  }
  if (code != CURLE_OK) {
    long connectErrno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &connectErrno);
    result.error = sink.tooLarge ? Gb("应答过大") : Describe(code, connectErrno);
    return result;
  }
  result.answered = true;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  result.firstByteMs = static_cast<std::int64_t>(firstByte / 1000);
  result.body = std::move(sink.body);
  return result;
}

}  // namespace pm
