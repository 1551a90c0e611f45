// One line of text for the error stream, built piece by piece: texts,
// numbers, and a field's text between double quotes with every byte outside
// printable ASCII, the quote and the backslash written as \xNN (so that the
// line stays one line of plain text whatever the file holds), cut at the
// room of a line attached to a diagnostic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/diagnostics/diagnostics.h"

namespace fmtio {

// The field text shown at the most; a longer one ends in "...".
inline constexpr std::size_t longest_text_shown = 80;

class line_text {
 public:
  line_text& operator<<(const char* piece) {
    for (; *piece != '\0'; ++piece) put(*piece);
    return *this;
  }
  line_text& operator<<(std::uint64_t n) {
    char digits[24];
    int k = 0;
    do digits[k++] = static_cast<char>('0' + n % 10); while ((n /= 10) != 0);
    while (k > 0) put(digits[--k]);
    return *this;
  }
  void add_quoted(const char* text, std::size_t length) {
    static constexpr char hex[] = "0123456789ABCDEF";
    put('"');
    const std::size_t shown = length < longest_text_shown ? length : longest_text_shown;
    for (std::size_t i = 0; i < shown; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x20 || b > 0x7E || b == '"' || b == '\\') {
        *this << "\\x";
        put(hex[b >> 4]);
        put(hex[b & 15]);
      } else {
        put(static_cast<char>(b));
      }
    }
    *this << (shown < length ? "\"..." : "\"");
  }
  const char* text() const { return text_; }
  std::size_t size() const { return used_; }

 private:
  void put(char ch) {
    if (used_ < sizeof text_) text_[used_++] = ch;
  }
  char text_[runtime::attached_line_size];
  std::size_t used_ = 0;
};

}  // namespace fmtio
