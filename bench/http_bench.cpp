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
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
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

using Clock = std::chrono::steady_clock;

// kPosts posts through the engine; false when one failed.
bool EngineBatch(pm::HttpEngine& engine, pm::AccessMethod method, const std::string& url) {
  for (int i = 0; i < kPosts; ++i) {
    int mode = 0;
    if (engine.Request(method, url, Form(), mode) != "ok") return false;
  }
  return true;
}

void PostThroughEngine(benchmark::State& state, pm::AccessMethod method) {
  const std::string url = Server().Url();
  pm::HttpEngine engine;
  for (auto _ : state) {
    if (!EngineBatch(engine, method, url)) {
      state.SkipWithError("request failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
}

// Arg 1 or 2: the access method, called from a thread without a window.
void BM_PostKeepAlive(benchmark::State& state) {
  PostThroughEngine(state, state.range(0) == 2 ? pm::AccessMethod::ViaProxy : pm::AccessMethod::Direct);
}
BENCHMARK(BM_PostKeepAlive)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_PostKeepAliveWindowThread)->UseRealTime()->Unit(benchmark::kMillisecond);

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A reused plain libcurl handle posting the form: with libcurl's own header
// set, or (`sameHeaders`) the very header lines the engine sends (taken from
// the engine's last request), so a ratio shows the engine's own cost, not
// that of the longer request.
class PlainPoster {
 public:
  explicit PlainPoster(bool sameHeaders) {
    const std::string url = Server().Url();
    headers_ = curl_slist_append(nullptr, "Expect:");  // the engine sends none either
    if (sameHeaders) {
      pm::HttpEngine engine;
      int mode = 0;
      ok_ = engine.Request(pm::AccessMethod::Direct, url, Form(), mode) == "ok";
      // Host and Content-Length are libcurl's own either way.
      for (const std::string& line : LocalServer::LastHeaderLines())
        if (line.rfind("Host:", 0) != 0 && line.rfind("Content-Length:", 0) != 0)
          headers_ = curl_slist_append(headers_, line.c_str());
    }
    handle_ = curl_easy_init();
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, Form().c_str());
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(Form().size()));
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
  }
  ~PlainPoster() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(handle_);
  }
  PlainPoster(const PlainPoster&) = delete;
  PlainPoster& operator=(const PlainPoster&) = delete;

  // kPosts posts; false when one failed.
  bool Batch() {
    for (int i = 0; ok_ && i < kPosts; ++i) {
      body_.clear();
      ok_ = curl_easy_perform(handle_) == CURLE_OK && body_ == "ok";
    }
    return ok_;
  }

 private:
  curl_slist* headers_ = nullptr;
  CURL* handle_ = nullptr;
  std::string body_;
  bool ok_ = true;
};

void PostPlain(benchmark::State& state, bool sameHeaders) {
  PlainPoster poster(sameHeaders);
  for (auto _ : state) {
    if (!poster.Batch()) {
      state.SkipWithError("request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
}

void BM_PostPlainCurl(benchmark::State& state) { PostPlain(state, /*sameHeaders=*/false); }
BENCHMARK(BM_PostPlainCurl)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PostPlainCurlSameHeaders(benchmark::State& state) { PostPlain(state, /*sameHeaders=*/true); }
BENCHMARK(BM_PostPlainCurlSameHeaders)->UseRealTime()->Unit(benchmark::kMillisecond);

// Processor time of the calling thread, in seconds.
double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// BM_PostKeepAlive against the plain loops in the same run: batches of
// kPosts posts take turns (engine, plain, plain with the engine's headers)
// kPairs times, as the machine's speed drifts within seconds. Counters, as
// medians over the turns: vs_plain, the engine's throughput over the plain
// loop's (the target is at least 0.95); vs_plain_same_headers, over the loop
// that sends the engine's header lines; cpu_vs_plain, the plain loop's
// processor time per post over the engine's (the calling thread's; the
// transfers run on it). Arg: the access method.
void BM_PostKeepAliveVsPlain(benchmark::State& state) {
  constexpr int kPairs = 15;
  const pm::AccessMethod method = state.range(0) == 2 ? pm::AccessMethod::ViaProxy : pm::AccessMethod::Direct;
  const std::string url = Server().Url();
  pm::HttpEngine engine;
  PlainPoster plain(/*sameHeaders=*/false), same(/*sameHeaders=*/true);
  for (auto _ : state) {
    std::vector<double> vsPlain, vsSame, cpuVsPlain;
    for (int pair = 0; pair < kPairs; ++pair) {
      // The wall time of a batch, 0 when a post failed; its processor time in `cpu`.
      auto timed = [](auto&& batch, double* cpu = nullptr) {
        const double cpuStart = ThreadCpuSeconds();
        const Clock::time_point start = Clock::now();
        const bool ok = batch();
        if (cpu != nullptr) *cpu = ThreadCpuSeconds() - cpuStart;
        return ok ? std::chrono::duration<double>(Clock::now() - start).count() : 0.0;
      };
      double engineCpu = 0, plainCpu = 0;
      const double engineSeconds = timed([&] { return EngineBatch(engine, method, url); }, &engineCpu);
      const double plainSeconds = timed([&] { return plain.Batch(); }, &plainCpu);
      const double sameSeconds = timed([&] { return same.Batch(); });
      if (engineSeconds <= 0 || plainSeconds <= 0 || sameSeconds <= 0) {
        state.SkipWithError("request failed");
        return;
      }
      vsPlain.push_back(plainSeconds / engineSeconds);
      vsSame.push_back(sameSeconds / engineSeconds);
      cpuVsPlain.push_back(plainCpu / engineCpu);
    }
    pm::bench::SetMedianAndRange(state, "vs_plain", vsPlain);
    state.counters["vs_plain_same_headers"] = pm::bench::Median(vsSame);
    state.counters["cpu_vs_plain"] = pm::bench::Median(cpuVsPlain);
  }
}
BENCHMARK(BM_PostKeepAliveVsPlain)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
