// Random text generation: 100,000 groups as the generator window makes them,
// with the program's event pump running before every group.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/qt_event_pump.h"
#include "texttools/char_lists.h"
#include "texttools/random_text.h"

namespace pm {
namespace {

// The values are the benchmark's arguments, cast straight from state.range(0), so they must stay
// in step with DenseRange(0, 3) below.
enum Kind { kLetters = 0, kLettersFullWidth = 1, kChinese = 2, kChineseTraditional = 3 };

void BM_Generate100kGroups(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const std::string_view list = CharacterList(1);
  // Captures kind and list by reference; both outlive the loop that calls it.
  std::function<Text(int)> makeGroup = [&](int n) -> Text {
    switch (kind) {
      case kLetters: return RandomLetterGroup(n, {true, true, true}, false);
      case kLettersFullWidth: return RandomLetterGroup(n, {true, true, true}, true);
      case kChinese: return RandomChineseGroup(n, list);
      case kChineseTraditional: return ToTraditional(RandomChineseGroup(n, list));
    }
    // Reached only for a value outside the four kinds.
    return Text();
  };
  // Seeded once per run, before the loop: each kind starts from the same seed, while later
  // iterations carry on with the sequence.
  Random::Seed(1);
  // Stays false, so no iteration is asked to stop early.
  std::atomic<bool> stop{false};
  std::size_t bytes = 0;
  for (auto _ : state) {
    Text text = GenerateGroups(3, 5, 100000, makeGroup, stop);
    // Summed from the real sizes, since random groups need not give equally long texts.
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(kind == kLetters            ? "letters"
                 : kind == kLettersFullWidth ? "letters, full width"
                 : kind == kChinese          ? "Chinese"
                                             : "Chinese, traditional");
}
BENCHMARK(BM_Generate100kGroups)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pm
