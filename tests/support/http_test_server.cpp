/*
 * Runs an httplib server on a thread of its own, on a loopback port the system picks in Start,
 * until Stop or destruction.
 */
#include "support/http_test_server.h"

#include <chrono>

namespace pm::test {

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) {}

// An empty certFile alone selects plain HTTP; keyFile is then ignored.
TestHttpServer::TestHttpServer(const std::string& certFile, const std::string& keyFile)
    : server_(certFile.empty() ? std::make_unique<httplib::Server>()
                               : std::unique_ptr<httplib::Server>(
                                     std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()))),
      tls_(!certFile.empty()) {}

TestHttpServer::~TestHttpServer() { Stop(); }

void TestHttpServer::Start() {
  // Bound before the thread starts, so port_ is set once Start returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Polls for about a second at most (500 sleeps of 2 ms).
  for (int i = 0; i < 500 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void TestHttpServer::Stop() {
  // Not joinable before Start or after an earlier Stop, so the destructor may call this again.
  if (thread_.joinable()) {
    // Makes listen_after_bind return; without it the join would block.
    server_->stop();
    thread_.join();
  }
}

std::string TestHttpServer::BaseUrl() const { return std::string(tls_ ? "https://" : "http://") + HostPort(); }

std::string TestHttpServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace pm::test
