#include "support/tls_test_cert.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

extern char** environ;

namespace pm::test {
namespace {

// Runs `args` (args[0] looked up in PATH) with its output discarded and its
// errors passed on; true when it ended with status 0. posix_spawn, not a shell
// and not fork: nothing is interpreted, and it is safe from a threaded test.
bool RunQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool MakeSelfSignedCertificate(const std::string& dir, std::string& certFile, std::string& keyFile, int days) {
  certFile = dir + "/cert.pem";
  keyFile = dir + "/key.pem";
  // An EC key: made in milliseconds, unlike RSA.
  return RunQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-days", std::to_string(days), "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                     "-keyout", keyFile, "-out", certFile}) &&
         std::filesystem::exists(certFile) && std::filesystem::exists(keyFile);
}

TestCertificate::TestCertificate(int days) {
  ok_ = dir_.Ok() && MakeSelfSignedCertificate(dir_.Path(), certFile_, keyFile_, days);
}

}  // namespace pm::test
