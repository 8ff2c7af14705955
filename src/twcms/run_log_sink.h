#pragma once
// Where admin requests that run inside a publishing run put their log lines.
// The run log implements it; tests record what arrives.
#include "platform/text.h"

namespace pm {

class RunLogSink {
 public:
  virtual ~RunLogSink() = default;
  // One line for the site at `sitePosition` (1-based; 0 is a run-wide line).
  // Never given a password, cookie or form hash.
  virtual void LogLine(int sitePosition, const Text& message) = 0;
};

}  // namespace pm
