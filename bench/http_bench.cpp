// 1000 sequential POSTs of a 10 KB form text to a local server that answers at
// once: through HttpEngine::Request with each access method, and with one
// reused plain libcurl easy handle as the baseline (with libcurl's own
// header set, and with the engine's). Keep-alive is what makes
// the engine keep up: every POST after the first reuses the connection.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http_engine.h"

namespace {

constexpr int kPosts = 1000;

// A minimal HTTP/1.1 server on 127.0.0.1: a thread per connection, blocking
// reads, one fixed answer per request, connections kept open. (The test
// library's server refuses url-encoded bodies above 8 KB.)
class LocalServer {
 public:
  LocalServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    std::thread([this] {
      for (;;) {
        int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        std::thread([fd] { Serve(fd); }).detach();
      }
    }).detach();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/post"; }

  // The header lines of the last request that reached the server, without
  // the request line.
  static std::vector<std::string> LastHeaderLines() {
    std::lock_guard lock(LastHeadMutex());
    std::vector<std::string> lines;
    const std::string& head = LastHead();
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
      const std::size_t end = head.find("\r\n", start + 2);
      lines.push_back(head.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2));
      start = end;
    }
    return lines;
  }

 private:
  static void Serve(int fd) {
    static const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nok";
    static const std::string kShort = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nshort";
    std::string buffer;
    char chunk[65536];
    for (;;) {
      std::size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return ::close(fd), void();
        buffer.append(chunk, static_cast<std::size_t>(got));
      }
      std::size_t length = 0;
      std::size_t at = buffer.find("Content-Length:");
      if (at != std::string::npos && at < end) length = std::stoul(buffer.substr(at + 15, end - at));
      while (buffer.size() < end + 4 + length) {
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return ::close(fd), void();
        buffer.append(chunk, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard lock(LastHeadMutex());
        LastHead() = buffer.substr(0, end);
      }
      buffer.erase(0, end + 4 + length);
      const std::string& answer = length == 10 * 1024 + 2 ? kOk : kShort;
      if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) <= 0) return ::close(fd), void();
    }
  }

  static std::mutex& LastHeadMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::string& LastHead() {
    static std::string head;
    return head;
  }

  int listen_ = -1;
  int port_ = 0;
};

LocalServer& Server() {
  static LocalServer* server = new LocalServer();  // lives for the process
  return *server;
}

const std::string& Form() {
  static const std::string form = "a=" + std::string(10 * 1024, 'x');
  return form;
}

void PostThroughEngine(benchmark::State& state, pm::AccessMethod method) {
  const std::string url = Server().Url();
  pm::HttpEngine engine;
  for (auto _ : state) {
    for (int i = 0; i < kPosts; ++i) {
      int mode = 0;
      if (engine.Request(method, url, Form(), mode) != "ok") {
        state.SkipWithError("request failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
}

// Arg 1 or 2: the access method, called from a thread without a window.
void BM_PostKeepAlive(benchmark::State& state) {
  PostThroughEngine(state, state.range(0) == 2 ? pm::AccessMethod::ViaProxy : pm::AccessMethod::Direct);
}
BENCHMARK(BM_PostKeepAlive)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Method 1 called from the window's thread: each transfer on its own worker
// while the caller processes events.
void BM_PostKeepAliveWindowThread(benchmark::State& state) {
  std::unique_ptr<QCoreApplication> app;
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "pressmill-bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  PostThroughEngine(state, pm::AccessMethod::Direct);
}
BENCHMARK(BM_PostKeepAliveWindowThread)->Unit(benchmark::kMillisecond);

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The plain loop: libcurl's own header set, or (`sameHeaders`) the very
// header lines the engine sends (taken from the engine's last request), so
// the ratio shows the engine's own cost, not that of the longer request.
void PostPlain(benchmark::State& state, bool sameHeaders) {
  const std::string url = Server().Url();
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");  // the engine sends none either
  if (sameHeaders) {
    pm::HttpEngine engine;
    int mode = 0;
    if (engine.Request(pm::AccessMethod::Direct, url, Form(), mode) != "ok") {
      state.SkipWithError("request failed");
      return;
    }
    // Host and Content-Length are libcurl's own either way.
    for (const std::string& line : LocalServer::LastHeaderLines())
      if (line.rfind("Host:", 0) != 0 && line.rfind("Content-Length:", 0) != 0)
        headers = curl_slist_append(headers, line.c_str());
  }
  CURL* h = curl_easy_init();
  std::string body;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, Form().c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(Form().size()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    for (int i = 0; i < kPosts; ++i) {
      body.clear();
      if (curl_easy_perform(h) != CURLE_OK || body != "ok") {
        state.SkipWithError("request failed");
        break;
      }
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  state.SetItemsProcessed(state.iterations() * kPosts);
}

void BM_PostPlainCurl(benchmark::State& state) { PostPlain(state, /*sameHeaders=*/false); }
BENCHMARK(BM_PostPlainCurl)->Unit(benchmark::kMillisecond);

void BM_PostPlainCurlSameHeaders(benchmark::State& state) { PostPlain(state, /*sameHeaders=*/true); }
BENCHMARK(BM_PostPlainCurlSameHeaders)->Unit(benchmark::kMillisecond);

}  // namespace
