// Whole publishing runs against in-process fake TWCMS sites (offscreen, with
// the main window and the log window), the same posts sent by a plain libcurl
// loop for comparison (BM_RunSynchronous reports its time over theirs as
// vs_plain), and the run log under 100,000 lines.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "gui/log_window.h"
#include "gui/main_window/main_window.h"
#include "config/site_config.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/filesystem.h"
#include "platform/qt_event_pump.h"
#include "platform/qt/toolkit.h"
#include "platform/window_names.h"
#include "run/article_steps.h"
#include "run/installation.h"
#include "run/publish_record.h"
#include "run/run_controller.h"
#include "run/run_log.h"
#include "text/word_segmenter.h"
#include "net/http_engine_testing.h"
#include "support/fake_twcms.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"
#include "support/tls_test_cert.h"
#include "twcms/publish.h"
#include "gui/main_window/global_settings_form.h"
#include "gui/main_window/run_progress_strip.h"
#include "gui/main_window/run_view.h"

namespace pm {
namespace {

using bench::Median;
using bench::SetMedianAndRange;

// About `bytes` of Chinese prose, UTF-8.
std::string ChineseBody(std::size_t bytes, unsigned seed) {
  static const char* const kWords[] = {"中国", "人民", "经济", "发展", "社会", "文化", "科技", "创新", "城市",
                                       "历史", "教育", "学生", "老师", "市场", "企业", "政府", "环境", "生活",
                                       "网络", "信息", "工作", "时间", "问题", "国家", "世界", "未来"};
  std::string text;
  unsigned x = seed * 2654435761u + 1;
  int inSentence = 0;
  while (text.size() < bytes) {
    x = x * 1103515245u + 12345u;
    text += kWords[(x >> 16) % (sizeof kWords / sizeof kWords[0])];
    if (++inSentence % 9 == 0) text += (x & 1) ? "。\r\n" : "，";
  }
  return text;
}

// A title whose pinyin initials differ for every index: "新闻报道" + letters.
std::string Title(int index) {
  std::string letters;
  for (int i = 0; i < 3; ++i) {
    letters.insert(letters.begin(), static_cast<char>('a' + index % 26));
    index /= 26;
  }
  return "新闻报道" + letters;
}

// Processor time of the whole process so far (every thread, the in-process
// fake sites' included), in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Fake sites that keep connections open as a web server does, each with its
// own folder of articles; over HTTPS when `tls` (the engine then trusts the
// fakes' certificate while the object lives).
struct BenchSites {
  explicit BenchSites(bool tls = false, int serverThreads = 0, bool keepConnections = true)
      : serverThreads_(serverThreads), keepConnections_(keepConnections) {
    if (tls) {
      certificate_ = std::make_unique<test::TestCertificate>();
      testing::SetExtraTrustedCertificates(certificate_->certFile());
    }
  }
  ~BenchSites() {
    if (certificate_) testing::SetExtraTrustedCertificates({});
  }
  BenchSites(const BenchSites&) = delete;
  BenchSites& operator=(const BenchSites&) = delete;

  test::TempProgramDir dir{"pm-bench"};
  std::vector<std::unique_ptr<test::FakeTwcms>> fakes;
  SiteList sites;

  void Add(int articles, std::size_t bodyBytes) {
    const int n = static_cast<int>(fakes.size()) + 1;
    test::FakeTwcmsOptions options;
    options.cookiePrefix = "s" + std::to_string(n) + "_";
    options.keepConnections = keepConnections_;
    options.serverThreads = serverThreads_;
    if (certificate_) {
      options.certFile = certificate_->certFile();
      options.keyFile = certificate_->keyFile();
    }
    auto fake = std::make_unique<test::FakeTwcms>(options);
    const int category = fake->AddCategory("News");
    fake->Start();
    const std::string folder = "site" + std::to_string(n);
    std::filesystem::create_directories(dir.OsFile(folder));
    for (int i = 0; i < articles; ++i)
      dir.Write(folder + "/" + Title(i) + ".txt", ChineseBody(bodyBytes, static_cast<unsigned>(n * 1000 + i)));
    SiteConfig site;
    site.enabled = true;
    site.domain = fake->Domain();
    site.useHttps = certificate_ != nullptr;
    site.userName = "admin";
    site.password = "admin888";
    site.adminDirectory = "admin";
    site.articleDirectory = dir.GbFile(folder);
    site.fileFilter = "*.txt";
    site.keywordMethod = kMethodSegmentation;
    site.keywordCountMin = 2;
    site.keywordCountMax = 5;
    site.tagMethod = kMethodSegmentation;
    site.tagCountMin = 2;
    site.tagCountMax = 5;
    site.aliasMode = kAliasTitleInitials;
    site.chosenCategoryIds = std::to_string(category);
    site.viewCountMin = 50;
    site.viewCountMax = 150;
    sites.Append(site);
    fakes.push_back(std::move(fake));
  }
  std::size_t Requests() const {
    std::size_t n = 0;
    for (const auto& f : fakes) n += f->Requests().size();
    return n;
  }
  std::size_t Articles() const {
    std::size_t n = 0;
    for (const auto& f : fakes) n += f->Articles().size();
    return n;
  }
  // New connections the sites saw (each one a TLS handshake over HTTPS).
  int Connections() const {
    int n = 0;
    for (const auto& f : fakes) n += f->ConnectionCount();
    return n;
  }

 private:
  int serverThreads_ = 0;
  bool keepConnections_ = true;
  std::unique_ptr<test::TestCertificate> certificate_;
};

// The access method of a benchmark: its first argument, 1 or 2.
AccessMethod MethodArg(const benchmark::State& state) {
  return state.range(0) == 2 ? AccessMethod::ViaProxy : AccessMethod::Direct;
}

// One whole run from the start button's code path; returns its wall time.
double RunOnce(BenchSites& s, bool synchronous, const char* sitesAtOnce, AccessMethod method = AccessMethod::Direct) {
  MainWindow main;
  const Text w = Gb(ui::names::kMainWindow);
  for (SiteRecord& record : s.sites) ui::Ui().AddRow(w, Gb("列表框"), SiteLabel(record.config));
  ui::Ui().SetChecked(w, Gb(synchronous ? "单选框同步循环" : "单选框先后独立"), true);
  ui::Ui().SetText(w, Gb("编辑框同时站点数"), sitesAtOnce);
  ui::Ui().SetText(w, Gb("编辑框循环间隔"), "0");
  ui::Ui().SetCurrentIndex(w, Gb("组合框访问方式"), method == AccessMethod::ViaProxy ? 1 : 0);
  RunController controller(s.sites, s.dir.Path(), RunHooks{{}, {}, WindowGlobalSettings});
  LogWindow log([&controller] { LocateLogFile(controller.log()); });
  controller.SetView(MainWindowRunView());
  controller.log().SetRows(&LogWindowRows());
  WordSegmenter::Instance();  // the dictionary loads once per process, not per run
  const auto start = std::chrono::steady_clock::now();
  controller.SetListingMethod(ListingMethod::Pattern);
  controller.StartOrStopRun(false);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The counters every whole-run benchmark reports.
void RunCounters(benchmark::State& state, const BenchSites& sites, double cpuSeconds) {
  const double requests = static_cast<double>(sites.Requests());
  state.counters["requests"] = requests;
  state.counters["articles"] = static_cast<double>(sites.Articles());
  state.counters["new_connections"] = sites.Connections();
  state.counters["cpu_s"] = cpuSeconds;
  if (requests > 0) state.counters["cpu_us_per_request"] = cpuSeconds / requests * 1e6;
}

// The requests of BM_RunSynchronous as the sites get them, sent one after
// the other through one curl handle: the logins, the posts, and each site's
// sitemap refresh, which the run asks for as a site ends. Returns the wall time;
// the forms are made before it starts (`formSeconds`: the time they took).
double PlainPostsOnce(double* cpuSeconds = nullptr, double* formSeconds = nullptr) {
  BenchSites sites;
  for (int i = 0; i < 10; ++i) sites.Add(100, 5 * 1024);
  // The forms as the pipeline builds them.
  std::vector<std::pair<std::string, std::string>> posts;  // url, body
  std::chrono::steady_clock::duration forms{};
  for (int article = 0; article < 100; ++article) {
    for (int site = 0; site < 10; ++site) {
      ArticleDraft draft;
      draft.categoryId = 1;
      draft.title = Utf8ToGb(Title(article));
      draft.content = Utf8ToGb(ChineseBody(5 * 1024, static_cast<unsigned>((site + 1) * 1000 + article)));
      const auto formStart = std::chrono::steady_clock::now();
      draft.seoKeywords = TopWords(draft.content + draft.title, 3);
      draft.tags = TopWords(draft.content + draft.title, 3);
      draft.alias = AliasFromTitle(draft.title);
      draft.author = sites.sites.Config(site + 1).domain;
      posts.emplace_back(sites.fakes[static_cast<std::size_t>(site)]->AdminUrl("article-add-ajax-1"),
                         BuildArticlePost(draft, {}).fields.Encode(kSiteUtf8));
      forms += std::chrono::steady_clock::now() - formStart;
    }
  }
  if (formSeconds != nullptr) *formSeconds = std::chrono::duration<double>(forms).count();
  CURL* curl = curl_easy_init();
  std::string sink;
  curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, size * n);
        return size * n;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 20L);  // a connection kept for every site, as the program keeps them
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (const auto& fake : sites.fakes) {
    const std::string login = fake->AdminUrl("index-login");
    curl_easy_setopt(curl, CURLOPT_URL, login.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_perform(curl);
    const std::string form = "FORM_HASH=" + fake->options().formHash + "&username=admin&password=admin888";
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_perform(curl);
  }
  for (const auto& [url, body] : posts) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    sink.clear();
    curl_easy_perform(curl);
  }
  for (const auto& fake : sites.fakes) {
    const std::string sitemap = fake->AdminUrl("sitemap-index-ajax-1");
    curl_easy_setopt(curl, CURLOPT_URL, sitemap.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, -1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "process_sitemap=on");
    curl_easy_perform(curl);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpuSeconds != nullptr) *cpuSeconds = ProcessCpuSeconds() - cpuStart;
  curl_easy_cleanup(curl);
  // What the run sends: two login requests and a sitemap refresh per site.
  if (sites.Articles() != posts.size() || sites.Requests() != posts.size() + 3 * sites.fakes.size()) return 0;
  return seconds;
}

// 10 sites of 100 articles, in turn. Arguments: the access method, and 1
// for HTTPS fakes (no plain comparison then).
//
// Over plain HTTP the run and the same posts by a plain libcurl loop take
// turns, kPairs times: on a shared machine either of them can be a quarter
// slower from one second to the next, so one pair alone says little.
// vs_plain is the median of the pairs' ratios (the target is at most 1.1),
// beside the lowest and the highest; the time shown is the median run's.
// The loop makes its forms before its clock starts, the run while it goes:
// vs_plain_and_forms counts the loop's making of them in its time too.
void BM_RunSynchronous(benchmark::State& state) {
  constexpr int kPairs = 5;
  const bool tls = state.range(1) == 1;
  for (auto _ : state) {
    std::vector<double> runs, ratios, ratiosWithForms, cpu, plainCpu, forms;
    for (int pair = 0; pair < (tls ? 1 : kPairs); ++pair) {
      state.PauseTiming();
      BenchSites sites(tls);
      for (int i = 0; i < 10; ++i) sites.Add(100, 5 * 1024);
      state.ResumeTiming();
      const double cpuStart = ProcessCpuSeconds();
      runs.push_back(RunOnce(sites, /*synchronous=*/true, "5", MethodArg(state)));
      cpu.push_back(ProcessCpuSeconds() - cpuStart);
      RunCounters(state, sites, cpu.back());
      if (tls) {
        state.counters["tls_handshakes"] = sites.Connections();
        break;
      }
      state.PauseTiming();
      double loopCpu = 0, loopForms = 0;
      const double plain = PlainPostsOnce(&loopCpu, &loopForms);
      state.ResumeTiming();
      if (plain <= 0) continue;
      ratios.push_back(runs.back() / plain);
      ratiosWithForms.push_back(runs.back() / (plain + loopForms));
      plainCpu.push_back(loopCpu);
      forms.push_back(loopForms);
    }
    state.SetIterationTime(Median(runs));
    state.counters["cpu_s"] = Median(cpu);
    if (state.counters["requests"].value > 0)
      state.counters["cpu_us_per_request"] = Median(cpu) / state.counters["requests"].value * 1e6;
    if (ratios.empty()) continue;
    SetMedianAndRange(state, "vs_plain", ratios);
    state.counters["vs_plain_and_forms"] = Median(ratiosWithForms);
    state.counters["plain_cpu_s"] = Median(plainCpu);
    state.counters["plain_forms_s"] = Median(forms);
  }
}
BENCHMARK(BM_RunSynchronous)
    ->ArgNames({"method", "tls"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// BM_RunSynchronous with "跳过已发布文章" ticked for every site, whose
// publish record already holds 10,000 lines of earlier posts (of other
// files): the record is read at the start and every file looked up in it.
// Both runs write the record; this one adds the reading and the lookups.
void BM_RunSynchronousWithRecord(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchSites sites;
    for (int i = 0; i < 10; ++i) sites.Add(100, 5 * 1024);
    for (SiteRecord& record : sites.sites) {
      record.config.skipPublished = true;
      PublishRecord history;
      history.Open(sites.dir.Path(), PublishRecordName(record.config));
      Text lines;
      for (int line = 0; line < 10000; ++line) {
        const std::string content = "earlier " + std::to_string(line);
        lines += FormatTimestamp(0) + "\t" + record.config.articleDirectory + "/old" + std::to_string(line) +
                 ".txt\t5120\t" + ContentHash(content) + "\t" + Utf8ToGb(Title(line)) + "\txwbd\t1\r\n";
      }
      fs::MakeDirs(PublishRecordFolder(sites.dir.Path()));
      fs::WriteFileAtomic(history.path(), lines);  // on the disk before the clock starts
    }
    state.ResumeTiming();
    const double seconds = RunOnce(sites, /*synchronous=*/true, "5");
    state.SetIterationTime(seconds);
    state.counters["articles"] = static_cast<double>(sites.Articles());
  }
}
BENCHMARK(BM_RunSynchronousWithRecord)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 posts whose answers are lost (the site stores each, then drops the
// connection) on a site that holds 10,000 articles, one of them an older
// article with the same title and other content for every post: each post
// is looked up before it counts. requests_per_lost_answer is the article
// lists and edit pages read per lost answer (the target is at most 3);
// duplicates must stay 0.
void BM_ReadBackAfterLostAnswer(benchmark::State& state) {
  constexpr int kPosts = 100, kHeld = 10000;
  for (auto _ : state) {
    state.PauseTiming();
    BenchSites sites;
    sites.Add(kPosts, 2 * 1024);
    test::FakeTwcms& fake = *sites.fakes[0];
    for (int i = 0; i < kHeld; ++i) {
      test::FakeArticle held;
      held.cid = 1;
      held.title = Title(i);
      held.content = "<p>" + ChineseBody(200, static_cast<unsigned>(i)) + "</p>";
      fake.AddArticle(held);
    }
    fake.SetFault("article-add-ajax-1", test::FakeFault::StoreThenDrop());
    fake.ClearRequests();
    state.ResumeTiming();
    const double seconds = RunOnce(sites, /*synchronous=*/true, "5");
    state.SetIterationTime(seconds);
    int lookups = 0;
    for (const std::string& route : fake.Routes())
      lookups += route.rfind("article-index-", 0) == 0 || route.rfind("article-edit-id-", 0) == 0;
    state.counters["lost_answers"] = static_cast<double>(fake.RequestsTo("article-add-ajax-1").size());
    state.counters["requests_per_lost_answer"] = static_cast<double>(lookups) / kPosts;
    state.counters["duplicates"] = static_cast<double>(fake.Articles().size()) - kHeld - kPosts;
  }
}
BENCHMARK(BM_ReadBackAfterLostAnswer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlainArticlePosts(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = PlainPostsOnce();
    if (seconds == 0) state.SkipWithError("not every post was stored");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PlainArticlePosts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 50 sites of 20 articles, 10 at once, every answer 20 ms away. vs_ideal is
// the wall time over (all requests / 10) x 20 ms. Arguments as for
// BM_RunSynchronous.
void BM_RunIndependent(benchmark::State& state) {
  const bool tls = state.range(1) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    BenchSites sites(tls);
    for (int i = 0; i < 50; ++i) sites.Add(20, 2 * 1024);
    for (const auto& fake : sites.fakes) fake->SetAnswerDelay(std::chrono::milliseconds(20));
    state.ResumeTiming();
    const double cpuStart = ProcessCpuSeconds();
    const double seconds = RunOnce(sites, /*synchronous=*/false, "10", MethodArg(state));
    state.SetIterationTime(seconds);
    RunCounters(state, sites, ProcessCpuSeconds() - cpuStart);
    if (tls) state.counters["tls_handshakes"] = sites.Connections();
    const double ideal = static_cast<double>(sites.Requests()) / 10.0 * 0.020;
    state.counters["vs_ideal"] = seconds / ideal;
  }
}
BENCHMARK(BM_RunIndependent)
    ->ArgNames({"method", "tls"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 1000 sites of 5 articles, all at once, every answer 20 ms away. The ideal
// is latency-bound: one site's requests one after the other, every site side
// by side. Argument: the access method. The processor time per request
// includes the fake sites' own, which run in this process.
void BM_RunManySites(benchmark::State& state) {
  constexpr int kSites = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    BenchSites sites(/*tls=*/false, /*serverThreads=*/2);
    for (int i = 0; i < kSites; ++i) sites.Add(5, 2 * 1024);
    for (const auto& fake : sites.fakes) fake->SetAnswerDelay(std::chrono::milliseconds(20));
    state.ResumeTiming();
    const double cpuStart = ProcessCpuSeconds();
    const double seconds = RunOnce(sites, /*synchronous=*/false, "1000", MethodArg(state));
    state.SetIterationTime(seconds);
    RunCounters(state, sites, ProcessCpuSeconds() - cpuStart);
    const double ideal = static_cast<double>(sites.Requests()) / kSites * 0.020;
    state.counters["vs_ideal"] = seconds / ideal;
  }
}
BENCHMARK(BM_RunManySites)->ArgName("method")->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lowers the soft limit of open files for the life of the object.
class ScopedFileLimit {
 public:
  explicit ScopedFileLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(soft, saved_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  ScopedFileLimit(const ScopedFileLimit&) = delete;
  ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

 private:
  rlimit saved_{};
};

// 1000 site entries of 2 articles each under an open-file limit of 1024,
// as `ulimit -n 1024` sets it: every article must go out. The entries are
// names of one fake site (in this process, so its ends of the connections
// count against the limit too), each with its own login, cookies and
// connection.
// Arguments: the access method, and 1 for the synchronous mode (else 100
// sites at once).
void BM_RunUnderFileLimit(benchmark::State& state) {
  constexpr int kSites = 1000, kArticles = 2;
  const bool synchronous = state.range(1) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    // The one fake closes every connection after its answer: its few threads
    // would otherwise be held by the idle connections of a thousand entries.
    BenchSites sites(/*tls=*/false, /*serverThreads=*/0, /*keepConnections=*/false);
    sites.Add(0, 0);
    test::FakeTwcms& fake = *sites.fakes.front();
    fake.ClearRequests();
    SiteConfig model = sites.sites.Config(1);
    sites.sites.Clear();
    for (int n = 1; n <= kSites; ++n) {
      const std::string folder = "entry" + std::to_string(n);
      std::filesystem::create_directories(sites.dir.OsFile(folder));
      for (int i = 0; i < kArticles; ++i)
        sites.dir.Write(folder + "/" + Title(i) + ".txt", ChineseBody(1024, static_cast<unsigned>(n * 10 + i)));
      SiteConfig site = model;
      // A name of its own on the loopback address: an installation of its
      // own, whose posts need not wait for the other entries' posts.
      site.domain = "e" + std::to_string(n) + ".localhost:" + std::to_string(fake.port());
      site.articleDirectory = sites.dir.GbFile(folder);
      sites.sites.Append(site);
    }
    ScopedFileLimit limit(1024);
    state.ResumeTiming();
    const double seconds = RunOnce(sites, synchronous, "100", MethodArg(state));
    state.SetIterationTime(seconds);
    state.PauseTiming();
    const std::size_t articles = fake.Articles().size();
    state.counters["articles"] = static_cast<double>(articles);
    if (articles != static_cast<std::size_t>(kSites * kArticles)) state.SkipWithError("not every article went out");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RunUnderFileLimit)
    ->ArgNames({"method", "synchronous"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The paint events of the widget it watches: the most within any one second.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) times_.push_back(std::chrono::steady_clock::now());
    return QObject::eventFilter(watched, event);
  }
  int MostInASecond() const {
    std::size_t most = 0;
    for (std::size_t first = 0, last = 0; last < times_.size(); ++last) {
      while (times_[last] - times_[first] >= std::chrono::seconds(1)) ++first;
      most = std::max(most, last - first + 1);
    }
    return static_cast<int>(most);
  }

 private:
  std::vector<std::chrono::steady_clock::time_point> times_;
};

struct ProgressPaints {
  int bar = 0, status = 0;  // most paints of the progress bar and the status line in a second
  int changes = 0;          // refreshes that changed the strip or a row
};

// BM_RunSynchronous's run (10 sites of 100 articles) with the main window on
// screen (offscreen), with or without the progress strip and the rows'
// states. Returns the wall time.
double RunInWindowOnce(BenchSites& s, bool withProgress, ProgressPaints& seen) {
  MainWindow main;
  const Text w = Gb(ui::names::kMainWindow);
  for (SiteRecord& record : s.sites) ui::Ui().AddRow(w, Gb("列表框"), SiteLabel(record.config));
  ui::Ui().SetChecked(w, Gb("单选框同步循环"), true);
  ui::Ui().SetText(w, Gb("编辑框循环间隔"), "0");
  main.show();
  QApplication::processEvents();
  RunController controller(s.sites, s.dir.Path(), RunHooks{{}, {}, WindowGlobalSettings});
  LogWindow log([&controller] { LocateLogFile(controller.log()); });
  controller.SetView(MainWindowRunView());
  controller.log().SetRows(&LogWindowRows());
  PaintCounter bar, status;
  RunProgressStrip* strip = withProgress ? ConnectRunProgress(main, controller) : nullptr;
  if (strip != nullptr) {
    strip->findChild<QWidget*>(QStringLiteral("运行进度"))->installEventFilter(&bar);
    strip->findChild<QWidget*>(QStringLiteral("运行状态"))->installEventFilter(&status);
  }
  WordSegmenter::Instance();
  const auto start = std::chrono::steady_clock::now();
  controller.SetListingMethod(ListingMethod::Pattern);
  controller.StartOrStopRun(false);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  QApplication::processEvents();
  seen = {bar.MostInASecond(), status.MostInASecond(), strip != nullptr ? strip->Changes() : 0};
  return seconds;
}

// The run's progress on screen: the run's time with it over the time
// without (vs_without, the best of three runs each, taken in turns), and
// how often it repaints: the most paints of the bar or the status line in
// any one second (at most ten).
void BM_RunProgressInWindow(benchmark::State& state) {
  test::ScopedScriptedInteractions scripted;  // the closing message answers itself
  for (auto _ : state) {
    double with = 1e9, without = 1e9;
    ProgressPaints seen;
    for (int round = 0; round < 3; ++round) {
      for (bool progress : {round % 2 == 0, round % 2 != 0}) {
        state.PauseTiming();
        BenchSites sites;
        for (int i = 0; i < 10; ++i) sites.Add(100, 5 * 1024);
        // A few milliseconds a post, as a site far away takes: a run of some seconds.
        for (const auto& fake : sites.fakes)
          fake->SetFault("article-add-ajax-1", test::FakeFault::Slow(std::chrono::milliseconds(3)));
        state.ResumeTiming();
        ProgressPaints paints;
        const double seconds = RunInWindowOnce(sites, progress, paints);
        if (sites.Articles() != 1000) state.SkipWithError("not every article went out");
        if (!progress) {
          without = std::min(without, seconds);
        } else if (seconds < with) {
          with = seconds;
          seen = paints;
        }
      }
    }
    state.SetIterationTime(with);
    state.counters["without_s"] = without;
    state.counters["vs_without"] = with / without;
    state.counters["bar_paints_in_1s"] = seen.bar;
    state.counters["status_paints_in_1s"] = seen.status;
    state.counters["changes"] = seen.changes;
  }
}
BENCHMARK(BM_RunProgressInWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A preview of 5000 sites of 17 articles each, as the window runs it (main
// window and log window on screen, offscreen) and as the headless mode runs
// it (the main window built, never shown, no log window), one after the other
// in the same iteration: vs_headless is the first's time over the second's.
double PreviewOnce(const SiteList& model, const Text& programDir, bool inWindow) {
  SiteList sites = model;
  MainWindow main;
  const Text w = Gb(ui::names::kMainWindow);
  for (SiteRecord& record : sites) ui::Ui().AddRow(w, Gb("列表框"), SiteLabel(record.config));
  ui::Ui().SetChecked(w, Gb("单选框先后独立"), true);
  ui::Ui().SetText(w, Gb("编辑框同时站点数"), "10");
  ui::Ui().SetText(w, Gb("编辑框循环间隔"), "0");
  if (inWindow) {
    main.show();
    QApplication::processEvents();
  }
  RunController controller(sites, programDir, RunHooks{{}, {}, WindowGlobalSettings});
  std::unique_ptr<LogWindow> log;
  if (inWindow) {
    log = std::make_unique<LogWindow>([&controller] { LocateLogFile(controller.log()); });
    controller.SetView(MainWindowRunView());
    controller.log().SetRows(&LogWindowRows());
  }
  WordSegmenter::Instance();
  const auto start = std::chrono::steady_clock::now();
  controller.SetListingMethod(ListingMethod::Pattern);
  controller.StartDryRun();
  QApplication::processEvents();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PreviewInWindow(benchmark::State& state) {
  const int siteCount = static_cast<int>(state.range(0));
  test::TempProgramDir dir{"pm-bench"};
  test::ScopedScriptedInteractions scripted;  // the end-of-preview message box answers itself
  std::filesystem::create_directories(dir.OsFile("articles"));
  for (int i = 0; i < 17; ++i)
    dir.Write("articles/" + Title(i) + ".txt", ChineseBody(2 * 1024, static_cast<unsigned>(i + 1)));
  SiteList model;
  for (int n = 1; n <= siteCount; ++n) {
    SiteConfig site;
    site.enabled = true;
    site.domain = "www.site" + std::to_string(n) + ".com";
    site.userName = "admin";
    site.password = "admin888";
    site.adminDirectory = "admin";
    site.articleDirectory = dir.GbFile("articles");
    site.fileFilter = "*.txt";
    site.keywordMethod = kMethodSegmentation;
    site.keywordCountMin = 2;
    site.keywordCountMax = 5;
    site.chosenCategoryIds = "1";
    model.Append(site);
  }
  for (auto _ : state) {
    const double window = PreviewOnce(model, dir.Path(), /*inWindow=*/true);
    const double headless = PreviewOnce(model, dir.Path(), /*inWindow=*/false);
    state.SetIterationTime(window);
    state.counters["window_s"] = window;
    state.counters["headless_s"] = headless;
    state.counters["vs_headless"] = window / headless;
  }
}
BENCHMARK(BM_PreviewInWindow)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LogLines(benchmark::State& state) {
  test::TempProgramDir dir{"pm-bench"};
  MainWindow main;
  RunLog log(dir.Path());
  LogWindow window([&log] { LocateLogFile(log); });
  log.SetRows(&LogWindowRows());
  log.SetSiteLabels({Gb("www.example.com(admin)"), Gb("站点二.中国(管理员)")});
  ShowLogWindow();
  const Text message = Gb("已成功更新 12 篇文章[分类:3]");
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    log.OpenRunLog();
    for (int i = 0; i < lines; ++i) log.LogLine(i % 3, message);
    log.CloseRunLog();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_LogLines)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pm
