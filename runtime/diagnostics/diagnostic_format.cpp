// Building the text of a diagnostic: catalogue text, printf inserts, the
// severity word and number in front, and the line-feed translation of the
// text stream. Pure functions over caller-provided storage.
#include "runtime/diagnostics/diagnostic_format.h"

#include <cstdio>
#include <cstring>

#include "runtime/diagnostics/catalogue.h"

namespace runtime {
namespace {

constexpr const char* prefix_words[] = {"forrtl", "forrtl: info", "forrtl: error", "forrtl: severe"};
// The longest head: "forrtl: severe (-32768): " and its NUL.
constexpr std::size_t line_head_size = 32;

// Copies src into dst of the given size, cutting it and always ending it.
void copy_cut(char* dst, std::size_t size, const char* src) {
  std::size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

}  // namespace

const char* prefix_word(message_id id) { return prefix_words[severity_of(id)]; }

void fill_message_text(char (&filled)[filled_area_size], message_id id, int count, std::va_list ap) {
  const char* found = find_message(id);
  char text[text_area_size];
  copy_cut(text, sizeof text, found != nullptr ? found : message_not_found);
  if (count >= 1)
    std::vsnprintf(filled, sizeof filled, text, ap);
  else
    copy_cut(filled, sizeof filled, text);
}

void put_line_head(fixed_text& t, message_id id) {
  t.put(prefix_word(id));
  t.put(" (");
  t.decimal(shown_number(id));
  t.put("): ");
}

int compose_line(char* out, std::size_t size, message_id id, const char* filled) {
  char head[line_head_size];
  fixed_text h(head, sizeof head);
  put_line_head(h, id);
  if (size > 0) {
    fixed_text t(out, size);
    t.put(head);
    t.put(filled);
  }
  return static_cast<int>(h.used() + std::strlen(filled));
}

int compose_system_text_line(char* out, std::size_t size, std::uint32_t code, const char* system_text) {
  if (system_text != nullptr) return std::snprintf(out, size, "forrtl: %s", system_text);
  return std::snprintf(out, size, "forrtl: FormatMessage failed for sysmem message number %i",
                       static_cast<int>(code));
}

std::size_t to_text_stream(const char* in, std::size_t n, char* out) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (in[i] == '\n') out[k++] = '\r';
    out[k++] = in[i];
  }
  return k;
}

}  // namespace runtime
