// Record input: cutting the byte stream of a unit into records in place in
// its buffer, and the input statements on top of it. A line feed ends a
// record and one carriage return before it is dropped; a last line without
// terminator is a record; a record of the single byte Ctrl-Z is end of file.
// Disk files and a console read in blocks; standard input redirected from a
// file or pipe is read a byte at a time so that nothing after the current
// line is taken from it. Every input statement begins by making the next
// record current, so a statement never reads what the previous one left.
#include <cstdlib>
#include <cstring>

#include "fmtio/cvt_text_to_int.h"
#include "fmtio/cvt_text_to_real.h"
#include "fmtio/unit.h"
#include "runtime/catalogue.h"

namespace fmtio {
namespace {

constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t ctrl_z = 26;

enum class get_result { record, end_of_file, failed };

// One system read into the buffer; the calling thread's error code is
// cleared first so that what it holds afterwards belongs to this read.
bool for__read_input(connection* c, std::size_t at, std::size_t n, std::size_t* got) {
  platform::set_last_error(0);
  return platform::read(c->handle, c->buffer + at, n, got);
}

// Makes the next record current. On failure *error is the error id.
get_result for__get_su(connection* c, std::uint32_t* error) {
  char* found = nullptr;
  if (c->ahead_count > 0)
    found = static_cast<char*>(std::memchr(c->buffer + c->ahead_start, line_feed, c->ahead_count));
  if (found) {
    std::size_t lf = static_cast<std::size_t>(found - c->buffer);
    c->record_start = c->ahead_start;
    c->record_end = lf;
    c->ahead_count -= lf + 1 - c->ahead_start;
    c->ahead_start = lf + 1;
  } else {
    // The record continues beyond the read-ahead: it starts at the buffer's
    // start, and the bytes held so far move there.
    std::size_t held = c->ahead_count;
    if (held > 0 && c->ahead_start > 0) std::memmove(c->buffer, c->buffer + c->ahead_start, held);
    c->ahead_start = 0;
    c->ahead_count = 0;
    bool single_byte = c->handle == platform::standard_handle(platform::std_stream::input) &&
                       platform::file_type(c->handle) != platform::file_kind::character;
    for (;;) {
      if (held == c->capacity) {
        // Doubled when a record does not fit; no limit but memory.
        if (c->capacity > SIZE_MAX / 2 || !ensure_capacity(c, c->capacity * 2)) {
          *error = runtime::msg::record_too_long;
          return get_result::failed;
        }
      }
      std::size_t ask = single_byte ? 1 : c->capacity - held;
      std::size_t got = 0;
      bool ok = for__read_input(c, held, ask, &got);
      platform::sys_error code = platform::last_error();
      platform::error_class cls = platform::classify(code);
      // An interrupted read lets a console interrupt act first.
      if (cls == platform::error_class::operation_aborted) platform::yield();
      if (!ok) {
        if (cls == platform::error_class::handle_eof) return get_result::end_of_file;
        if (cls == platform::error_class::broken_pipe &&
            c->handle == platform::standard_handle(platform::std_stream::input))
          return get_result::end_of_file;
        c->system_error = code;
        *error = runtime::msg::read_error;
        return get_result::failed;
      }
      if (got == 0) {
        if (held == 0) return get_result::end_of_file;
        // The last line of the file, without a line feed.
        c->record_start = 0;
        c->record_end = held;
        break;
      }
      // A short block read ends the file's last line when it has no line feed.
      if (!single_byte && got < ask && c->buffer[held + got - 1] != line_feed)
        c->buffer[held + got++] = line_feed;
      found = static_cast<char*>(std::memchr(c->buffer + held, line_feed, got));
      if (found) {
        std::size_t lf = static_cast<std::size_t>(found - c->buffer);
        c->record_start = 0;
        c->record_end = lf;
        c->ahead_start = lf + 1;
        c->ahead_count = held + got - (lf + 1);
        break;
      }
      held += got;
    }
  }
  if (c->record_end > c->record_start &&
      static_cast<std::uint8_t>(c->buffer[c->record_end - 1]) == carriage_return)
    --c->record_end;
  if (c->record_end - c->record_start == 1 &&
      static_cast<std::uint8_t>(c->buffer[c->record_start]) == ctrl_z)
    return get_result::end_of_file;
  c->position = c->record_start;
  c->skipped_beyond = 0;
  return get_result::record;
}

// Reports a failure of the statement on c; severe failures end the process.
int fail(connection* c, std::uint32_t id) {
  return for__io_return(1, id, 0, c);
}

int next_record(connection* c) {
  std::uint32_t error = 0;
  switch (for__get_su(c, &error)) {
    case get_result::record: return 0;
    case get_result::end_of_file: return fail(c, runtime::msg::end_of_file);
    default: return fail(c, error);
  }
}

void skip_right_input(void* context, std::uint32_t n) {
  auto* c = static_cast<connection*>(context);
  if (c->skipped_beyond > 0) {
    c->skipped_beyond += n;
  } else if (c->record_end - c->position >= n) {
    c->position += n;
  } else {
    c->skipped_beyond += n - (c->record_end - c->position);
    c->position = c->record_end;
  }
}

// Takes one field of w columns at the position: a comma ends a numeric
// field early and is consumed; beyond the record's end the field is
// completed with blanks in `spare` (or on the heap when it is wider).
struct field_text {
  const char* text;
  std::size_t length;
  char* heap;
};

bool take_field(connection* c, std::uint32_t w, bool comma_ends, char* spare, std::size_t spare_size,
                field_text* out) {
  out->heap = nullptr;
  std::size_t start = c->position;
  std::size_t count = 0;
  while (count < w) {
    if (c->position == c->record_end) {
      char* copy = spare;
      if (w > spare_size) {
        copy = static_cast<char*>(std::malloc(w));
        if (!copy) return false;
        out->heap = copy;
      }
      std::memcpy(copy, c->buffer + start, count);
      std::memset(copy + count, ' ', w - count);
      c->skipped_beyond += w - count;
      out->text = copy;
      out->length = w;
      return true;
    }
    if (comma_ends && c->buffer[c->position] == ',') {
      ++c->position;
      break;
    }
    ++count;
    ++c->position;
  }
  out->text = c->buffer + start;
  out->length = count;
  return true;
}

// Converts one field into its item.
int transfer_input(connection* c, const item& it) {
  const positioner pos{skip_right_input, c};
  advance_result r = format_advance(c->format, pos);
  if (r == advance_result::format_end) {
    if (!c->format.field_seen) return fail(c, runtime::msg::infinite_format_loop);
    if (int err = next_record(c)) return err;
    if (format_advance(c->format, pos) == advance_result::format_end)
      return fail(c, runtime::msg::infinite_format_loop);
  }
  const field& f = c->format.current;
  bool numeric = f.kind != format_kind::character_field;
  if ((f.kind == format_kind::integer_field && it.type != item_type::integer) ||
      (f.kind == format_kind::exponent_field && it.type != item_type::real))
    return fail(c, runtime::msg::type_mismatch);
  std::uint32_t w = numeric ? f.w : static_cast<std::uint32_t>(it.length);
  char spare[256];
  field_text t{};
  if (!take_field(c, w, numeric, spare, sizeof spare, &t)) return fail(c, runtime::msg::no_memory);
  int status = 0;
  if (f.kind == format_kind::character_field) {
    std::memcpy(it.address, t.text, t.length);
  } else if (f.kind == format_kind::integer_field) {
    std::int32_t v = 0;
    status = cvt_text_to_integer(t.text, t.length, cvt_blanks_ignored, &v);
    *static_cast<std::int32_t*>(it.address) = status == 0 ? v : 0;
  } else {
    float v = 0.0f;
    status = cvt_text_to_ieee_s(t.text, t.length, c->format.k, f.d, cvt_blanks_ignored, &v);
    *static_cast<float*>(it.address) = v;
  }
  std::free(t.heap);
  if (status != 0) return fail(c, runtime::msg::input_conversion);
  return 0;
}

// The end of the item list: control items before the next field are
// executed, no new record is begun, the rest of the record is abandoned.
void end_input(statement_context& ctx, connection* c) {
  if (!format_repeats_left(c->format)) format_advance(c->format, positioner{skip_right_input, c});
  for__release_lun(c);
  ctx.clear();
}

int transfer_all(statement_context& ctx, items list, mark m) {
  connection* c = ctx.unit;
  for (const item& it : list)
    if (int err = transfer_input(c, it)) return err;
  if (m == mark::end_of_list) end_input(ctx, c);
  return 0;
}

// Claims and connects the unit and makes the first record current.
int begin_input(statement_context& ctx, std::int32_t unit, std::uint32_t options, connection** out) {
  connection* c = nullptr;
  if (int err = for__acquire_lun(unit, statement_kind::read, &c)) {
    for__io_return(0, runtime::id_of(err), 0, c);
    return err;
  }
  c->options = options;
  if (!c->connected)
    if (int err = for__open_default(c, statement_kind::read)) return err;
  if (c->form != form_mode::formatted) return fail(c, runtime::msg::unformatted_unit);
  if (c->access != access_mode::sequential) return fail(c, runtime::msg::direct_access_unit);
  ctx.unit = c;
  ctx.writing = false;
  *out = c;
  return next_record(c);
}

}  // namespace

int for_read_seq_fmt(statement_context& ctx, std::int32_t unit, std::uint32_t options,
                     const format_item* program, items first, mark m) {
  connection* c = nullptr;
  if (int err = begin_input(ctx, unit, options, &c)) return err;
  format_reset(c->format, program);
  ctx.list_directed = false;
  return transfer_all(ctx, first, m);
}

int for_read_seq_fmt_xmit(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return 0;
  return transfer_all(ctx, more, m);
}

int for_read_seq_lis(statement_context& ctx, std::int32_t unit, std::uint32_t options, items first,
                     mark m) {
  // The record is consumed without a byte of it being examined.
  connection* c = nullptr;
  if (int err = begin_input(ctx, unit, options, &c)) return err;
  ctx.list_directed = true;
  (void)first;
  if (m == mark::end_of_list) {
    for__release_lun(c);
    ctx.clear();
  }
  return 0;
}

}  // namespace fmtio
