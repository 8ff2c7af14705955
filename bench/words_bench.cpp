// Keyword extraction and pinyin conversion over a generated Chinese article.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/text.h"
#include "text/word_segmenter.h"
#include "texttools/pinyin.h"

namespace pm {
namespace {

// An article of about `bytes` bytes: words of the built-in dictionary drawn with
// a Zipf-like weight from a few thousand of them (an article repeats its
// vocabulary), single-character particles between them, sentences ended by
// Chinese punctuation, paragraphs in <p> tags and now and then a number.
// The same seed gives the same text.
Text MakeArticle(std::size_t bytes) {
  std::string_view dictionary = WordSegmenter::BuiltInDictionary();
  std::vector<std::string_view> words;
  for (std::size_t pos = 1; pos < dictionary.size();) {
    std::size_t end = dictionary.find(' ', pos);
    if (end == std::string_view::npos) break;
    std::string_view w = dictionary.substr(pos, end - pos);
    // Chinese words only; keep every seventh for a spread over all lengths.
    if (static_cast<unsigned char>(w[0]) >= 0x80 && (pos % 7) == 0) words.push_back(w);
    pos = end + 1;
  }
  std::mt19937 rng(7);
  std::shuffle(words.begin(), words.end(), rng);
  if (words.size() > 4000) words.resize(4000);
  std::vector<double> weights;
  for (std::size_t k = 0; k < words.size(); ++k) weights.push_back(1.0 / static_cast<double>(k + 1));
  std::discrete_distribution<std::size_t> pickWord(weights.begin(), weights.end());

  static const TextList particles = {Gb("的"), Gb("了"), Gb("是"), Gb("在"), Gb("和"), Gb("也"), Gb("就"), Gb("都")};
  static const TextList stops = {Gb("，"), Gb("，"), Gb("，"), Gb("。"), Gb("。"),
                                 Gb("；"), Gb("！"), Gb("？"), Gb("、")};
  static const Text open = "<p>", close = "</p>\r\n";
  Text text;
  text.reserve(bytes + 64);
  text += open;
  while (text.size() < bytes) {
    int sentence = 4 + static_cast<int>(rng() % 10);
    for (int k = 0; k < sentence; ++k) {
      text += words[pickWord(rng)];
      if (rng() % 3 == 0) text += particles[rng() % particles.size()];
      if (rng() % 40 == 0) text += std::to_string(1900 + rng() % 125);
    }
    text += stops[rng() % stops.size()];
    if (rng() % 8 == 0) text += close + open;
  }
  // Cut at a character boundary: every piece is whole characters, so walk.
  std::size_t cut = 0;
  while (cut < text.size()) {
    std::size_t len = static_cast<unsigned char>(text[cut]) >= 0x80 ? 2 : 1;
    if (cut + len > bytes) break;
    cut += len;
  }
  text.resize(cut);
  return text;
}

void BM_TopWords(benchmark::State& state) {
  const Text text = MakeArticle(static_cast<std::size_t>(state.range(0)));
  WordSegmenter& segmenter = WordSegmenter::Instance();
  for (auto _ : state) benchmark::DoNotOptimize(segmenter.TopWords(text, 5));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TopWords)->Arg(100000);

void BM_ToPinyin(benchmark::State& state) {
  const Text text = MakeArticle(static_cast<std::size_t>(state.range(0)));
  PinyinTable::Instance();
  PinyinWords::Instance();
  for (auto _ : state) benchmark::DoNotOptimize(ToPinyin(text, 2, false, " "));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ToPinyin)->Arg(100000);

}  // namespace
}  // namespace pm
