// Record output: each WRITE statement builds one record in the unit's buffer,
// begun blank, fields placed in their columns, and hands it to the system as
// columns 1 to the highest column written followed by CR LF, in one write,
// before the statement returns. The first record written to a disk file ends
// the file right after it. List-directed output of a character item writes a
// leading blank for the record and no delimiters (the prompts).
#include <cstring>

#include "fmtio/cvt_int_to_text.h"
#include "fmtio/cvt_real_to_text.h"
#include "fmtio/unit.h"
#include "runtime/catalogue.h"
#include "runtime/exit_handler.h"

namespace fmtio {
namespace {

int fail(connection* c, std::uint32_t id) { return for__io_return(1, id, 0, c); }

// Extends the record area by `columns` blank columns.
bool for__adjust_buffer(connection* c, std::int64_t columns) {
  std::int64_t limit = c->record_limit + columns;
  if (!ensure_capacity(c, static_cast<std::size_t>(limit) + 4)) return false;
  std::memset(c->buffer + c->record_limit, ' ', static_cast<std::size_t>(columns));
  c->record_limit = limit;
  return true;
}

void begin_record(connection* c) {
  c->record_position = 1;
  c->record_limit = c->record_size - 1;
  std::memset(c->buffer, ' ', static_cast<std::size_t>(c->record_limit));
  c->high_water = 0;
  c->leading_blank_pending = true;
  c->previous_item_kind = item_type::none;
}

// Makes room for w columns at the record position; false when it cannot.
bool room_for(connection* c, std::int64_t w) {
  if (c->record_position + w - 1 <= c->record_limit) return true;
  std::int64_t grow = 512;
  if (w > grow) grow = w;
  if (c->record_size / 8 > grow) grow = c->record_size / 8;
  return for__adjust_buffer(c, grow);
}

// Passes all of the bytes to the handle. The system may take fewer than it
// was given; the rest is written until the record is out or the system
// reports an error, so no record is ever cut short silently.
bool for__write_output(connection* c, const char* bytes, std::size_t count) {
  while (count > 0) {
    std::size_t written = 0;
    if (!platform::write(c->handle, bytes, count, &written)) return false;
    // A write that takes nothing and reports nothing would repeat forever.
    if (written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

}  // namespace

// Finishes the current record and writes it. Returns 0 or an error id.
std::uint32_t for__put_sf(connection* c) {
  std::int64_t length = c->high_water;
  if (static_cast<std::size_t>(length) + 4 > c->capacity) {
    if (!for__adjust_buffer(c, 512) && !for__adjust_buffer(c, 4)) return runtime::msg::record_overflow;
  }
  c->buffer[length] = '\r';
  c->buffer[length + 1] = '\n';
  runtime::io_gate gate;
  if (!for__write_output(c, c->buffer, static_cast<std::size_t>(length) + 2)) {
    c->system_error = platform::last_error();
    return runtime::msg::write_error;
  }
  if (c->truncate_pending) {
    c->truncate_pending = false;
    if (!platform::set_end_of_file(c->handle)) {
      c->system_error = platform::last_error();
      return runtime::msg::write_error;
    }
  }
  ++c->record_count;
  return 0;
}

namespace {

void skip_right_output(void* context, std::uint32_t n) {
  static_cast<connection*>(context)->record_position += n;
}

int place_formatted(connection* c, const item& it) {
  const positioner pos{skip_right_output, c};
  if (format_advance(c->format, pos) == advance_result::format_end) {
    if (!c->format.field_seen) return fail(c, runtime::msg::infinite_format_loop);
    if (std::uint32_t err = for__put_sf(c)) return fail(c, err);
    begin_record(c);
    if (format_advance(c->format, pos) == advance_result::format_end)
      return fail(c, runtime::msg::infinite_format_loop);
  }
  const field& f = c->format.current;
  if ((f.kind == format_kind::integer_field && it.type != item_type::integer) ||
      (f.kind == format_kind::exponent_field && it.type != item_type::real))
    return fail(c, runtime::msg::type_mismatch);
  std::int64_t w = f.kind == format_kind::character_field ? it.length : f.w;
  if (!room_for(c, w)) return fail(c, runtime::msg::record_overflow);
  char* dest = c->buffer + (c->record_position - 1);
  int status = 0;
  switch (f.kind) {
    case format_kind::character_field:
      std::memcpy(dest, it.text, static_cast<std::size_t>(it.length));
      break;
    case format_kind::integer_field:
      status = cvt_integer_to_text(it.integer, static_cast<std::int32_t>(w), f.d, 0, dest);
      break;
    default: {
      std::uint32_t bits;
      std::memcpy(&bits, &it.real, sizeof bits);
      status = cvt_ieee_s_to_text_ex(bits, static_cast<int>(w), c->format.k, f.d, f.e, 0, dest);
      break;
    }
  }
  c->record_position += w;
  if (c->record_position - 1 > c->high_water) c->high_water = c->record_position - 1;
  // A field too narrow for its value keeps its asterisks; whether that is
  // reported is the options word's choice.
  if (status == cvt_status_overflow) {
    if (for__io_return(0, runtime::msg::output_conversion, 0, c) != 0) return 0;
  }
  return 0;
}

void place_list_directed(connection* c, const item& it) {
  if (c->leading_blank_pending && c->record_position + it.length <= c->list_width) {
    room_for(c, 1);
    ++c->record_position;
    c->leading_blank_pending = false;
  }
  if (it.type == item_type::character && it.length > 0) {
    if (!room_for(c, it.length)) {
      fail(c, runtime::msg::record_overflow);
      return;
    }
    std::memcpy(c->buffer + (c->record_position - 1), it.text, static_cast<std::size_t>(it.length));
    c->record_position += it.length;
  }
  if (c->record_position - 1 > c->high_water) c->high_water = c->record_position - 1;
  c->previous_item_kind = it.type;
}

int end_output(statement_context& ctx, connection* c) {
  if (!ctx.list_directed && !format_repeats_left(c->format))
    format_advance(c->format, positioner{skip_right_output, c});
  if (std::uint32_t err = for__put_sf(c)) return fail(c, err);
  for__release_lun(c);
  ctx.clear();
  return 0;
}

int transfer_output(statement_context& ctx, items list, mark m) {
  connection* c = ctx.unit;
  for (const item& it : list) {
    if (ctx.list_directed) {
      place_list_directed(c, it);
    } else if (int err = place_formatted(c, it)) {
      return err;
    }
  }
  if (m == mark::end_of_list) return end_output(ctx, c);
  return 0;
}

int begin_output(statement_context& ctx, std::int32_t unit, std::uint32_t options, bool list) {
  connection* c = nullptr;
  if (int err = for__acquire_lun(unit, statement_kind::write, &c)) {
    for__io_return(0, runtime::id_of(err), 0, c);
    return err;
  }
  c->options = options;
  if (!c->connected)
    if (int err = for__open_default(c, statement_kind::write)) return err;
  if (c->read_only) return fail(c, runtime::msg::write_read_only);
  if (c->access != access_mode::sequential) return fail(c, runtime::msg::direct_access_unit);
  if (c->form != form_mode::formatted) return fail(c, runtime::msg::unformatted_unit);
  if (c->ahead_count > 0) {
    // Input read ahead beyond the last record is given back first.
    if (!platform::seek_relative(c->handle, -static_cast<std::int64_t>(c->ahead_count))) {
      c->system_error = platform::last_error();
      return fail(c, runtime::msg::write_error);
    }
    c->ahead_count = 0;
  }
  ctx.unit = c;
  ctx.writing = true;
  ctx.list_directed = list;
  begin_record(c);
  return 0;
}

}  // namespace

int for_write_seq_fmt(statement_context& ctx, std::int32_t unit, std::uint32_t options,
                      items first, mark m, const format_item* program) {
  if (int err = begin_output(ctx, unit, options, false)) return err;
  format_reset(ctx.unit->format, program);
  return transfer_output(ctx, first, m);
}

int for_write_seq_fmt_xmit(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return 0;
  return transfer_output(ctx, more, m);
}

int for_write_seq_lis(statement_context& ctx, std::int32_t unit, std::uint32_t options,
                      items first, mark m) {
  if (int err = begin_output(ctx, unit, options, true)) return err;
  return transfer_output(ctx, first, m);
}

int for_write_seq_lis_xmit(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return 0;
  return transfer_output(ctx, more, m);
}

}  // namespace fmtio
