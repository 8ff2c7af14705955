#pragma once
// Summaries of the turns a benchmark takes within one run, for counters
// that must hold up on a machine whose speed drifts within seconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pm::bench {

// The middle one of a few values (the lower middle of an even count); 0
// for none.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[(values.size() - 1) / 2];
}

// `name` as the median of `values`, with `name`_min and `name`_max beside it.
inline void SetMedianAndRange(benchmark::State& state, const std::string& name, const std::vector<double>& values) {
  if (values.empty()) return;
  state.counters[name] = Median(values);
  state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
  state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
}

}  // namespace pm::bench
