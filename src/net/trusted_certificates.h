#pragma once
// The certificates a test added to the trusted ones (testing::
// SetExtraTrustedCertificates), for every handle of net/ that verifies TLS.
// Empty in the program: the system's store alone.
#include <string>

namespace pm {

std::string ExtraTrustedCertificatesFile();

}  // namespace pm
