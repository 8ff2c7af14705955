#include <benchmark/benchmark.h>

#include <string>

#include "platform/text.h"
#include "text/html_tag_scanner.h"

namespace {

// A 1 MB page as article files and admin pages come: a head with scripts and
// metas, then a body of nested divs, paragraphs of Chinese text, links and
// attributes; the first image sits three quarters of the way down.
pm::Text LargePage() {
  const pm::Text chinese = pm::Gb("站群更新是一个批量发布文章的工具，每个站点都有自己的配置和文章目录。");
  pm::Text page =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"gbk\">\r\n<title>t</title>\r\n"
      "<script>var a = 1; if (a == 1) { a = 2; }</script>\r\n</head>\r\n<body class=\"article\">\r\n";
  const pm::Text block = "<div class=\"row\"><div class=\"col\"><p style=\"color: red\">" + chinese +
                         "</p><a href=\"/list/12.html\" title=\"x\">" + chinese.substr(0, 12) +
                         "</a><span data-id=\"7\">1 = 1</span></div></div>\r\n";
  bool imagePlaced = false;
  while (page.size() < (1u << 20)) {
    page += block;
    if (!imagePlaced && page.size() > (3u << 18)) {
      page += "<p><IMG alt=\"pic\" SRC=\"/upload/2024/a.jpg\" /></p>\r\n";
      imagePlaced = true;
    }
  }
  page += "</body>\r\n</html>\r\n";
  return page;
}

void BM_FindElementLargePage(benchmark::State& state) {
  const pm::Text page = LargePage();
  for (auto _ : state) {
    pm::HtmlTagScanner bodyScanner;
    pm::Text body = bodyScanner.FindElement(page, "body", {}, {}, 0, true);
    pm::HtmlTagScanner imageScanner;
    pm::Text image = imageScanner.FindElement(page, "img", {"src"}, {""});
    if (body.size() < page.size() / 2 || image.empty()) state.SkipWithError("element not found");
    benchmark::DoNotOptimize(body.data());
    benchmark::DoNotOptimize(image.data());
  }
  // Seconds per search (two searches an iteration).
  state.counters["per_search"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_FindElementLargePage)->Unit(benchmark::kMillisecond);

}  // namespace
