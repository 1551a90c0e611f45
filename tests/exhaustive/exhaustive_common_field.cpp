// Exhaustive check of the common 11-column input field, ` 1.234567+6`:
// every lead (blank, plus, minus), every seven digits and every signed
// exponent digit, 6 x 10^8 texts, read by the entry point (which takes
// them by its short path) and by the general scan, which must give the
// same bits and status for each, under both blank modes. Worker threads
// take the leading digits in turn; the program prints the first
// differences, their number and the run time, and exits non-zero when
// there is any difference.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "exhaustive/worker_pool.h"
#include "convert/real_scan.h"

namespace {

constexpr int differences_shown = 20;
constexpr int slices = 3 * 100;  // a lead and the first two digits a slice

std::atomic<int> next_slice{0};
std::atomic<std::uint64_t> difference_count{0};
std::mutex report_lock;

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

void check(const char* text, std::uint32_t options) {
  using convert::scan_status;
  float fast = 1.0f;
  float general = -1.0f;
  const scan_status a = convert::scan_real_field(text, 11, 1, 4, options, &fast);
  const scan_status b = convert::scan_real_general(text, 11, 1, 4, options, &general);
  if (a == b && bits_of(fast) == bits_of(general)) return;
  if (difference_count.fetch_add(1) < differences_shown) {
    const std::lock_guard<std::mutex> hold(report_lock);
    std::printf("\"%.11s\" options %u: entry %d %08X, general %d %08X\n", text,
                static_cast<unsigned>(options), static_cast<int>(a),
                static_cast<unsigned>(bits_of(fast)), static_cast<int>(b),
                static_cast<unsigned>(bits_of(general)));
  }
}

void check_slices() {
  for (;;) {
    const int slice = next_slice.fetch_add(1);
    if (slice >= slices) return;
    char text[12] = " 0.000000+0";
    text[0] = " +-"[slice / 100];
    text[1] = static_cast<char>('0' + slice / 10 % 10);
    text[3] = static_cast<char>('0' + slice % 10);
    for (int rest = 0; rest < 100000; ++rest) {
      for (int i = 0, r = rest; i < 5; ++i, r /= 10) text[8 - i] = static_cast<char>('0' + r % 10);
      for (const char sign : {'+', '-'}) {
        text[9] = sign;
        for (char digit = '0'; digit <= '9'; ++digit) {
          text[10] = digit;
          check(text, convert::ignore_blanks);
          check(text, 0u);
        }
      }
    }
  }
}

}  // namespace

int main() {
  const pool_run run = run_workers(check_slices);
  std::printf("fields: %llu, threads: %u, differences: %llu, run time: %.1f s\n",
              static_cast<unsigned long long>(slices) * 100000ull * 20ull, run.workers,
              static_cast<unsigned long long>(difference_count.load()), run.seconds);
  return difference_count.load() == 0 ? 0 : 1;
}
