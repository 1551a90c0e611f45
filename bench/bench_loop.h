// The timing loop shared by the benchmarks: one sample entry per iteration,
// cycling through the sample, so that the reported time is the time per
// value or per field and every side of a comparison walks the same entries
// in the same order.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_data.h"

namespace bench {

template <class Entry, class Op>
void per_entry(benchmark::State& state, const std::vector<Entry>& sample, Op op) {
  static_assert((sample_size & (sample_size - 1)) == 0, "the cycle uses a mask");
  std::size_t i = 0;
  for (auto _ : state) {
    op(sample[i]);
    i = (i + 1) & (sample_size - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace bench
