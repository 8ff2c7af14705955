/*
 * Runs scripted TCP conversations over loopback sockets. The accept thread gives each connection a
 * thread of its own, which runs the handler on a RawConnection. Reads go through the connection's
 * buffer, where bytes past the current request stay for the next ReadRequest. The destructor's
 * stop flag ends the loops, and waits are cut into short polls so that the flag is soon noticed.
 */
#include "support/raw_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

namespace pm::test {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 127 give where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimSpaces(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Header lines after the request line, as (name, value) pairs.
std::vector<std::pair<std::string, std::string>> HeaderLines(const std::string& head) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos) {
    pos += 2;
    std::size_t end = head.find("\r\n", pos);
    // An empty line (end == pos) is the blank line closing the head, so it yields no pair.
    if (end == std::string::npos || end == pos) break;
    std::string_view line(head.data() + pos, end - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos)
      lines.emplace_back(std::string(line.substr(0, colon)), TrimSpaces(line.substr(colon + 1)));
    // Stays on the CR LF just found; the next pass steps over it with += 2.
    pos = end;
  }
  return lines;
}

}  // namespace

std::string RawRequest::RequestLine() const { return head.substr(0, head.find("\r\n")); }

std::string RawRequest::Header(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (const auto& [n, v] : HeaderLines(head))
    if (Lower(n) == wanted) return v;
  return {};
}

bool RawRequest::HasHeader(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (const auto& line : HeaderLines(head))
    if (Lower(line.first) == wanted) return true;
  return false;
}

std::vector<std::string> RawRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const auto& line : HeaderLines(head)) names.push_back(line.first);
  return names;
}

bool RawConnection::ReadRequest(RawRequest& request, int timeoutMs) {
  // One deadline covers head and body together, so a peer that trickles bytes can't stretch the
  // wait beyond timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto fill = [&]() -> bool {
    while (!stopping()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms at a time, then checks the stop flag and the deadline again.
      int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
      if (n < 0) return false;
      if (n == 0) continue;
      char chunk[16384];
      ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    return false;
  };
  std::size_t end;
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
    if (!fill()) return false;
  // The 4 keeps the blank line in the head: for "GET / HTTP/1.1\r\n\r\n", end is 14 and the head
  // takes 18 bytes.
  request.head = buffer_.substr(0, end + 4);
  buffer_.erase(0, end + 4);
  std::size_t length = 0;
  std::string value = request.Header("Content-Length");
  if (!value.empty()) length = static_cast<std::size_t>(std::stoull(value));
  while (buffer_.size() < length)
    if (!fill()) return false;
  request.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return true;
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the test process.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void RawConnection::Hold() {
  char chunk[4096];
  while (!stopping()) {
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, 50);
    if (n < 0) return;
    if (n == 0) continue;
    // Incoming bytes are read and dropped; a result of 0 means the peer has closed.
    if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return;
  }
}

RawTestServer::RawTestServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
  addr.sin_port = 0;
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(listenFd_, 64);
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The order matters. Once the accept thread is joined, fds_ and threads_ no longer grow. The
// shutdown then wakes handlers waiting on their sockets, and descriptors are closed only after the
// joins, so no handler can touch a number that was already reused.
RawTestServer::~RawTestServer() {
  stopping_ = true;
  acceptThread_.join();
  ::close(listenFd_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : threads_) t.join();
  for (int fd : fds_) ::close(fd);
}

void RawTestServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    fds_.push_back(fd);
    // When the handler returns, the thread shuts only the sending side, so the peer sees the end
    // of the stream; the descriptor itself stays open until the destructor.
    threads_.emplace_back([this, fd] {
      RawConnection connection(fd, stopping_);
      handler_(connection);
      ::shutdown(fd, SHUT_WR);
    });
  }
}

// For example, status 200 with body "ok" gives "HTTP/1.1 200 X\r\nContent-Length: 2\r\n\r\nok".
// Each extra header line must bring its own CR LF, or it runs into the blank line.
std::string HttpAnswer(int status, std::string_view body, std::string_view extraHeaders) {
  std::string answer =
      "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  answer.append(extraHeaders);
  answer += "\r\n";
  answer.append(body);
  return answer;
}

RawTestServer::Handler AnswerEveryRequest(std::string answer) {
  return [answer = std::move(answer)](RawConnection& c) {
    RawRequest request;
    while (c.ReadRequest(request))
      if (!c.Send(answer)) return;
  };
}

}  // namespace pm::test
