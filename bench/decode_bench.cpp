/*
 * Times the decoding of one large UTF-8 article whose charset the decoder must find out for
 * itself. The text is built once, before the loop; each iteration decodes it afresh and fails the
 * benchmark if another charset was detected, so a wrong guess cannot pass as a fast result.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/byte_decoder.h"

namespace {

// A 1 MB article in UTF-8: Chinese prose with the usual sprinkling of ASCII
// (digits, Latin words, line breaks), no byte-order mark, no meta tags.
std::string ChineseArticle() {
  const std::string paragraph =
      "\xE7\xAB\x99\xE7\xBE\xA4\xE6\x9B\xB4\xE6\x96\xB0\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA\xE6\x89\xB9\xE9\x87\x8F"
      "\xE5\x8F\x91\xE5\xB8\x83\xE6\x96\x87\xE7\xAB\xA0\xE7\x9A\x84\xE5\xB7\xA5\xE5\x85\xB7\xEF\xBC\x8C"
      "\xE5\xAE\x83\xE5\x9C\xA8 2024 \xE5\xB9\xB4\xE6\x94\xAF\xE6\x8C\x81 TWCMS \xE7\xB3\xBB\xE7\xBB\x9F\xE3\x80\x82"
      "\xE6\xAF\x8F\xE4\xB8\xAA\xE7\xAB\x99\xE7\x82\xB9\xE9\x83\xBD\xE6\x9C\x89\xE8\x87\xAA\xE5\xB7\xB1\xE7\x9A\x84"
      "\xE9\x85\x8D\xE7\xBD\xAE\xE5\x92\x8C\xE6\x96\x87\xE7\xAB\xA0\xE7\x9B\xAE\xE5\xBD\x95\xE3\x80\x82\r\n";
  // Whole paragraphs are appended, so the text ends on a complete character, less than one
  // paragraph past 1 MB.
  std::string article;
  while (article.size() < (1u << 20)) article += paragraph;
  return article;
}

void BM_DecodeUtf8Article(benchmark::State& state) {
  const std::string article = ChineseArticle();
  for (auto _ : state) {
    // Reset every time, because the call replaces it with the charset it found.
    int mode = pm::kCharsetDetect;
    pm::Text text = pm::DecodeBytesToText(article, mode);
    benchmark::DoNotOptimize(text.data());
    if (mode != pm::kCharsetUtf8) state.SkipWithError("not detected as UTF-8");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(article.size()));
}
BENCHMARK(BM_DecodeUtf8Article)->Unit(benchmark::kMillisecond);

}  // namespace
