// Exhaustive check of the 11-column exponent field with 4 digits after the
// point: every one of the 2^32 single-precision bit patterns is converted and
// compared with the C library's exact %11.4E of the value widened to double.
// The space is cut into slices that worker threads take in turn; the program
// prints the first differences, their number and the run time, and exits
// non-zero when there is any difference.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "exhaustive/worker_pool.h"
#include "convert/exponent_format.h"
#include "unit/convert_format_reference.h"

namespace {

constexpr std::uint64_t pattern_count = std::uint64_t{1} << 32;
constexpr std::uint64_t slice_size = std::uint64_t{1} << 22;
constexpr int differences_shown = 20;

std::atomic<std::uint64_t> next_slice{0};
std::atomic<std::uint64_t> difference_count{0};
std::mutex report_lock;

void report(std::uint32_t bits, const char* got, const std::string& expected) {
  const std::lock_guard<std::mutex> hold(report_lock);
  std::printf("%08X: got \"%.11s\" expected \"%s\"\n", static_cast<unsigned>(bits), got,
              expected.c_str());
}

void check_slices() {
  for (;;) {
    const std::uint64_t first = next_slice.fetch_add(slice_size);
    if (first >= pattern_count) return;
    for (std::uint64_t i = first; i < first + slice_size; ++i) {
      const auto bits = static_cast<std::uint32_t>(i);
      char field[11];
      convert::format_exponent_field(bits, 11, 1, 4, 0, 0, field);
      const std::string expected = format_reference::exponent_field_11_4(bits);
      if (std::memcmp(field, expected.data(), 11) != 0) {
        if (difference_count.fetch_add(1) < differences_shown) report(bits, field, expected);
      }
    }
  }
}

}  // namespace

int main() {
  const pool_run run = run_workers(check_slices);
  std::printf("patterns: %llu, threads: %u, differences: %llu, run time: %.1f s\n",
              static_cast<unsigned long long>(pattern_count), run.workers,
              static_cast<unsigned long long>(difference_count.load()), run.seconds);
  return difference_count.load() == 0 ? 0 : 1;
}
