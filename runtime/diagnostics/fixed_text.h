// A text composed into a fixed area by code that calls nothing: no heap,
// no stdio, no lock. The fault path composes its report with it, and the
// short traceback is laid out with it so that both paths share one layout.
#pragma once

#include <cstddef>
#include <cstring>

namespace runtime {

// Appends to a fixed area, always NUL-terminated; what does not fit is cut.
class fixed_text {
 public:
  fixed_text(char* out, std::size_t size) : out_(out), size_(size) { out_[0] = '\0'; }

  void put(char ch) {
    if (used_ + 1 >= size_) return;
    out_[used_++] = ch;
    out_[used_] = '\0';
  }
  void put(const char* s) {
    while (*s != '\0') put(*s++);
  }
  // s left-aligned in exactly width columns, cut when longer.
  void left(const char* s, std::size_t width) {
    std::size_t n = 0;
    for (; n < width && s[n] != '\0'; ++n) put(s[n]);
    for (; n < width; ++n) put(' ');
  }
  // s right-aligned in exactly width columns, cut when longer.
  void right(const char* s, std::size_t width) {
    std::size_t n = std::strlen(s);
    if (n > width) n = width;
    for (std::size_t i = n; i < width; ++i) put(' ');
    for (std::size_t i = 0; i < n; ++i) put(s[i]);
  }
  // At least `digits` hexadecimal digits.
  void hex(unsigned long long v, int digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char d[2 * sizeof v];
    int n = 0;
    do {
      d[n++] = set[v & 0xF];
      v >>= 4;
    } while (v != 0);
    for (int i = n; i < digits; ++i) put('0');
    while (n > 0) put(d[--n]);
  }
  void decimal(long long v) {
    char d[24];
    int n = 0;
    unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      d[n++] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    if (v < 0) put('-');
    while (n > 0) put(d[--n]);
  }
  std::size_t used() const { return used_; }

 private:
  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace runtime
