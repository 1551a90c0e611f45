// The exponent field of the output table (w = 11, d = 4, scale factor 1)
// against snprintf("%11.4E") of the same values: uniformly random bit
// patterns (every class and exponent, NaNs and subnormals included), and
// values log-uniform between 1e-5 and 1e7 like the energies and cross
// sections of a table.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>

#include "bench/bench_data.h"
#include "bench/bench_loop.h"
#include "convert/exponent_format.h"

namespace {

const std::vector<std::uint32_t>& random_bits() {
  static const auto sample = bench::random_bit_patterns(9u);
  return sample;
}

const std::vector<std::uint32_t>& table_values() {
  static const auto sample = [] {
    std::vector<std::uint32_t> bits;
    for (float v : bench::log_uniform_values(1e-5, 1e7, 17u)) bits.push_back(std::bit_cast<std::uint32_t>(v));
    return bits;
  }();
  return sample;
}

void exponent_field(benchmark::State& state, const std::vector<std::uint32_t>& (*sample)()) {
  char field[11];
  bench::per_entry(state, sample(), [&](std::uint32_t bits) {
    benchmark::DoNotOptimize(convert::format_exponent_field(bits, 11, 1, 4, 0, 0, field));
    benchmark::DoNotOptimize(field);
  });
}

void snprintf_field(benchmark::State& state, const std::vector<std::uint32_t>& (*sample)()) {
  char field[32];
  bench::per_entry(state, sample(), [&](std::uint32_t bits) {
    const double value = std::bit_cast<float>(bits);
    benchmark::DoNotOptimize(std::snprintf(field, sizeof field, "%11.4E", value));
    benchmark::DoNotOptimize(field);
  });
}

}  // namespace

BENCHMARK_CAPTURE(exponent_field, random_bits, random_bits);
BENCHMARK_CAPTURE(snprintf_field, random_bits, random_bits);
BENCHMARK_CAPTURE(exponent_field, log_uniform, table_values);
BENCHMARK_CAPTURE(snprintf_field, log_uniform, table_values);
