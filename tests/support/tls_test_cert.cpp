#include "support/tls_test_cert.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>

namespace pm::test {

bool MakeSelfSignedCertificate(const std::string& dir, std::string& certFile, std::string& keyFile) {
  certFile = dir + "/cert.pem";
  keyFile = dir + "/key.pem";
  // An EC key: made in milliseconds, unlike RSA. Arguments as a list, no shell.
  const QStringList args = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                            "-keyout", QString::fromStdString(keyFile),
                            "-out", QString::fromStdString(certFile)};
  QProcess openssl;
  openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  openssl.setStandardOutputFile(QProcess::nullDevice());
  openssl.start("openssl", args);
  return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
         openssl.exitCode() == 0 && std::filesystem::exists(certFile) && std::filesystem::exists(keyFile);
}

TestCertificate::TestCertificate() {
  ok_ = dir_.Ok() && MakeSelfSignedCertificate(dir_.Path(), certFile_, keyFile_);
}

}  // namespace pm::test
