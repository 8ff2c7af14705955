#pragma once
// A self-signed certificate for 127.0.0.1 (subject alternative name IP and
// DNS), made with the openssl command into a fresh temporary directory that
// lives as long as the object.
#include <string>

#include "support/temp_program_dir.h"

namespace pm::test {

// Writes cert.pem and key.pem into `dir`, valid for `days` from now; false
// when openssl failed.
bool MakeSelfSignedCertificate(const std::string& dir, std::string& certFile, std::string& keyFile, int days = 2);

class TestCertificate {
 public:
  explicit TestCertificate(int days = 2);
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  bool ok() const { return ok_; }
  const std::string& certFile() const { return certFile_; }
  const std::string& keyFile() const { return keyFile_; }

 private:
  TempProgramDir dir_{"pm-cert"};
  bool ok_ = false;
  std::string certFile_, keyFile_;
};

}  // namespace pm::test
