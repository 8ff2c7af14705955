#pragma once
// A bare TCP server inside the test process, on 127.0.0.1 and an ephemeral
// port, for answers that a real HTTP server library will not give: a
// connection closed in the middle of a body, an answer that never comes, a
// scripted byte stream. Every accepted connection runs the handler on its own
// thread; the handler reads requests and writes whatever bytes it likes.
// The destructor shuts all connections down and joins the threads.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pm::test {

struct RawRequest {
  std::string head;  // request line and header lines, up to and including the blank line
  std::string body;  // Content-Length bytes after the head
  std::string RequestLine() const;
  // The value of the first header line with that name (letter case ignored),
  // trimmed; empty when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // Header names in the order they were sent.
  std::vector<std::string> HeaderNames() const;
};

class RawConnection {
 public:
  explicit RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // Reads one request (head plus a Content-Length body). False when the peer
  // closed the connection, the server stops, or nothing came in `timeoutMs`.
  bool ReadRequest(RawRequest& request, int timeoutMs = 5000);
  bool Send(std::string_view bytes);
  // Waits (without answering) until the peer closes or the server stops.
  void Hold();
  bool stopping() const { return stopping_.load(); }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
  std::string buffer_;
};

class RawTestServer {
 public:
  using Handler = std::function<void(RawConnection&)>;
  // Listens at once.
  explicit RawTestServer(Handler handler);
  ~RawTestServer();
  RawTestServer(const RawTestServer&) = delete;
  RawTestServer& operator=(const RawTestServer&) = delete;

  int port() const { return port_; }
  std::string BaseUrl() const { return "http://" + HostPort(); }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // Connections accepted so far.
  int ConnectionCount() const { return connections_.load(); }

 private:
  void AcceptLoop();

  Handler handler_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<int> fds_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

// "HTTP/1.1 <status> X" with Content-Length and `extraHeaders` (CR LF
// terminated lines), then the body.
std::string HttpAnswer(int status, std::string_view body, std::string_view extraHeaders = {});

// A handler that answers every request on a connection with `answer` and
// keeps the connection open for the next one.
RawTestServer::Handler AnswerEveryRequest(std::string answer);

}  // namespace pm::test
