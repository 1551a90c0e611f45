// The location line of a failed input statement. Its forms, each behind
// "relerr: where: " so that a search finds them all:
//   line 7, columns 12-22: " 1.0000X+06"
//   line 2, columns 56-66 (the line ends after column 60): "  1x       "
//   end of file after 9 lines; the read needed 2 more lines
//   end of file after 9 lines; the read needed at least 1 more line
//   line 10, while reading it
// Lines are counted from 1 among the records this connection has read; a
// line holding only Ctrl-Z ends the file and is not counted. The field's
// text is shown between double quotes with every byte outside printable
// ASCII, the quote and the backslash written as \xNN, so that the line is
// one line of plain text whatever the file holds.
#include "fmtio/input_location.h"

#include "runtime/diagnostics.h"
#include "runtime/env_switch.h"

namespace fmtio {
namespace {

// The field text shown at the most; a longer one ends in "...".
constexpr std::size_t longest_text_shown = 80;

bool wanted() { return runtime::switch_is_true(runtime::env_var::show_where); }

// The line, built piece by piece and cut at the room a diagnostic gives it.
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
  void attach() { runtime::attach_line_to_next_diagnostic(text_, used_); }

 private:
  void put(char ch) {
    if (used_ < sizeof text_) text_[used_++] = ch;
  }
  char text_[runtime::attached_line_size];
  std::size_t used_ = 0;
};

const char* lines_word(std::uint64_t n) { return n == 1 ? "line" : "lines"; }

}  // namespace

std::int64_t lines_for_items(const format_control& fc, std::int64_t items) {
  if (items < 0) return -1;
  format_control from_start{};
  format_control_reset(from_start, *fc.plan);
  const std::int64_t after_first =
      format_records_ahead(from_start, static_cast<std::uint64_t>(items));
  return after_first < 0 ? -1 : 1 + after_first;
}

void tell_field_location(const connection* c, std::size_t start, const char* text,
                         std::size_t length) {
  if (!wanted()) return;
  line_text t;
  const std::size_t first = start - c->in.record_start + 1;
  t << "relerr: where: line " << c->lines_read << ", ";
  if (length <= 1)
    t << "column " << std::uint64_t{first};
  else
    t << "columns " << std::uint64_t{first} << "-" << std::uint64_t{first + length - 1};
  if (start + length > c->in.record_end)
    t << " (the line ends after column " << std::uint64_t{c->in.record_end - c->in.record_start} << ")";
  t << ": ";
  t.add_quoted(text, length);
  t.attach();
}

// The lines the statement still needed: those its items take from its
// first record on, less those it has read (every one of them up to the
// missing one was a record that format control filled or ended). -1 when
// not known.
std::int64_t statement_lines_missing(const statement_context& ctx, const connection* c) {
  // A list-directed READ of no items takes one record and nothing else.
  if (ctx.list_directed) return 1;
  if (ctx.items_expected == statement_context::items_not_said) return -1;
  const std::int64_t all = lines_for_items(c->format, ctx.items_expected);
  const auto read = static_cast<std::int64_t>(c->lines_read - c->lines_before_statement);
  return all < 0 || all <= read ? -1 : all - read;
}

void tell_end_of_file(const statement_context& ctx, const connection* c) {
  if (!wanted()) return;
  line_text t;
  t << "relerr: where: end of file after " << c->lines_read << " " << lines_word(c->lines_read)
    << "; the read needed ";
  const std::int64_t needed = statement_lines_missing(ctx, c);
  if (needed < 0)
    t << "at least 1 more line";
  else
    t << static_cast<std::uint64_t>(needed) << " more "
      << lines_word(static_cast<std::uint64_t>(needed));
  t.attach();
}

void tell_line_being_read(const connection* c) {
  if (!wanted()) return;
  line_text t;
  t << "relerr: where: line " << c->lines_read + 1 << ", while reading it";
  t.attach();
}

}  // namespace fmtio
