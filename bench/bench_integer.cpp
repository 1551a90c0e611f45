// The integer conversions: the scanner on 11-column fields like the point
// count ('        150') against strtol on the same NUL-terminated texts, and
// the 4-column integer field of the count record against snprintf("%4d").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_data.h"
#include "bench/bench_loop.h"
#include "convert/integer_format.h"
#include "convert/integer_scan.h"

namespace {

const std::vector<bench::field_text>& count_fields() {
  static const auto sample = bench::integer_fields(31u);
  return sample;
}

// Counts as the count record shows them: mostly four digits or fewer, now
// and then one too large for the field (asterisks).
const std::vector<std::int32_t>& counts() {
  static const auto sample = [] {
    std::vector<std::int32_t> values;
    for (const bench::field_text& t : count_fields()) {
      values.push_back(static_cast<std::int32_t>(std::strtol(t.c_text.data(), nullptr, 10) % 12000));
    }
    return values;
  }();
  return sample;
}

void integer_scan(benchmark::State& state) {
  bench::per_entry(state, count_fields(), [](const bench::field_text& t) {
    std::int32_t value;
    benchmark::DoNotOptimize(
        convert::scan_integer_field(t.field.data(), t.field.size(),
                                           convert::ignore_blanks, &value));
    benchmark::DoNotOptimize(value);
  });
}

void strtol_scan(benchmark::State& state) {
  bench::per_entry(state, count_fields(), [](const bench::field_text& t) {
    char* end;
    benchmark::DoNotOptimize(std::strtol(t.c_text.data(), &end, 10));
    benchmark::DoNotOptimize(end);
  });
}

void integer_field(benchmark::State& state) {
  char field[4];
  bench::per_entry(state, counts(), [&](std::int32_t value) {
    benchmark::DoNotOptimize(convert::format_integer_field(value, 4, 1, 0, field));
    benchmark::DoNotOptimize(field);
  });
}

void snprintf_integer_field(benchmark::State& state) {
  char field[16];
  bench::per_entry(state, counts(), [&](std::int32_t value) {
    benchmark::DoNotOptimize(std::snprintf(field, sizeof field, "%4d", value));
    benchmark::DoNotOptimize(field);
  });
}

}  // namespace

BENCHMARK(integer_scan);
BENCHMARK(strtol_scan);
BENCHMARK(integer_field);
BENCHMARK(snprintf_integer_field);
