// The real scanner as the table reads call it (k = 1, d = 4, blanks
// ignored), one 11-column field at a time, against strtof on the same
// numbers. strtof gets texts ready in its own syntax: the bare exponent sign
// rewritten with a letter, NUL-terminated, made before timing starts, so
// that neither side pays for a copy. Three field styles: ' 1.234567+6',
// ' 2.5000E+00' and '   123.4567'.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_data.h"
#include "bench/bench_loop.h"
#include "convert/real_scan.h"

namespace {

using sample_fn = const std::vector<bench::field_text>& (*)();

const std::vector<bench::field_text>& bare_sign() {
  static const auto sample = bench::bare_sign_fields(bench::log_uniform_values(1e-5, 1e7, 21u));
  return sample;
}

const std::vector<bench::field_text>& letter() {
  static const auto sample = bench::letter_fields(bench::log_uniform_values(1e-5, 1e7, 22u));
  return sample;
}

const std::vector<bench::field_text>& fixed_point() {
  static const auto sample = bench::fixed_point_fields(bench::log_uniform_values(1e-3, 1e5, 23u));
  return sample;
}

void real_scan(benchmark::State& state, sample_fn sample) {
  bench::per_entry(state, sample(), [](const bench::field_text& t) {
    float value;
    benchmark::DoNotOptimize(
        convert::scan_real_field(t.field.data(), t.field.size(), 1, 4,
                                        convert::ignore_blanks, &value));
    benchmark::DoNotOptimize(value);
  });
}

void strtof_scan(benchmark::State& state, sample_fn sample) {
  bench::per_entry(state, sample(), [](const bench::field_text& t) {
    char* end;
    benchmark::DoNotOptimize(std::strtof(t.c_text.data(), &end));
    benchmark::DoNotOptimize(end);
  });
}

}  // namespace

BENCHMARK_CAPTURE(real_scan, bare_sign, bare_sign);
BENCHMARK_CAPTURE(strtof_scan, bare_sign, bare_sign);
BENCHMARK_CAPTURE(real_scan, letter, letter);
BENCHMARK_CAPTURE(strtof_scan, letter, letter);
BENCHMARK_CAPTURE(real_scan, fixed_point, fixed_point);
BENCHMARK_CAPTURE(strtof_scan, fixed_point, fixed_point);
