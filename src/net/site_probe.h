#pragma once
// One look at a site address without a session: does it answer, how soon,
// and how long its TLS certificate has left. For the site check, which must
// tell "down" from "slow" from "certificate runs out" before it logs in.
//
// The probe uses a handle of its own (no cookies, no shared connections), the
// same certificate verification as every request, and no retry.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace pm {

struct ProbeResult {
  bool answered = false;       // a whole HTTP answer came back (any status)
  long status = 0;             // HTTP status of the final answer; 0 without one
  std::int64_t firstByteMs = -1;  // from the start to the first answer byte; -1 without one
  std::int64_t totalMs = 0;       // the whole probe
  // Whole days from now to the end of the site's certificate (negative when
  // it has ended); kNoCertificate for plain HTTP or when it was not read.
  static constexpr int kNoCertificate = -100000;
  int certificateDaysLeft = kNoCertificate;
  std::string body;  // the answer's bytes as they came, at most kMaxProbeBytes
  Text error;        // why there was no answer, in the operator's words; empty when answered
};

inline constexpr std::size_t kMaxProbeBytes = std::size_t{2} << 20;

// GETs `url` ("http://" or "https://") within `timeLimitMs`, following
// redirects within the same scheme family as a request does. `useProxy`:
// the proxy the environment configures (as the second access method). A set
// `stop` ends the probe within a second.
ProbeResult ProbeAddress(const Text& url, int timeLimitMs, bool useProxy = false,
                         const std::atomic<bool>* stop = nullptr);

// Days left from `nowSeconds` to a certificate's "Expire date" as the TLS
// library writes it ("Mar  5 12:00:00 2027 GMT"); kNoCertificate when the
// text is no such date. Days begun count whole, on either side of the end.
int CertificateDaysLeft(const std::string& expireDate, std::int64_t nowSeconds);

}  // namespace pm
