#pragma once
// An HTTP server inside the test process, on 127.0.0.1 and an ephemeral port.
// Register handlers on server() (or pass a configure function), then Start().
// The destructor stops the server and joins its thread.
#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace pm::test {

class TestHttpServer {
 public:
  // Plain HTTP.
  TestHttpServer();
  // HTTPS with the given PEM certificate and key files (for example a
  // self-signed pair made by MakeSelfSignedCertificate); plain HTTP when
  // `certFile` is empty.
  TestHttpServer(const std::string& certFile, const std::string& keyFile);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  httplib::Server& server() { return *server_; }
  // Binds, starts the listening thread and returns once requests are served.
  void Start();
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (or https).
  std::string BaseUrl() const;
  // "127.0.0.1:<port>", the host part of an address without a scheme.
  std::string HostPort() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace pm::test
