#pragma once
// Seams for tests of code that talks HTTPS to servers started by the test
// itself. The program never calls these.
#include <string>

namespace pm::testing {

// Adds the PEM certificate(s) in `caFile` to the certificates both access
// methods trust (verification stays on); empty goes back to the system's
// store alone.
void SetExtraTrustedCertificates(const std::string& caFile);

}  // namespace pm::testing

namespace pm::testing {

// Multiplies every time limit of both access methods by `factor` (1 gives the
// real ones back), so a test sees a site that never answers time out soon.
void ScaleTimeLimits(double factor);

}  // namespace pm::testing
