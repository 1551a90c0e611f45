// The output statements: the formatted WRITE (begin call, transfer calls,
// end of list) and the list-directed WRITE of character items. Every WRITE
// begins one blank record and writes it when its list ends; a formatted
// field is placed in its columns, and the record reaches to the last column
// a field wrote, so columns skipped after the last field are not part of it.
// A numeric field too narrow for its value holds asterisks and, when the
// statement asks for that, the statement goes on without a word. List-directed
// output puts one blank before the first item of the record and writes
// character items without delimiters or separators. Once a statement has
// ended, transfer calls on its context do nothing and report success.
#include <cstring>

#include "fmtio/convert/exponent_format.h"
#include "fmtio/convert/integer_format.h"
#include "fmtio/record_output.h"
#include "runtime/catalogue.h"

namespace fmtio {
namespace {

// The statement fails: it ends here, and a severe failure ends the process.
int fail(statement_context& ctx, connection* c, std::uint32_t id) {
  ctx.clear();
  return fail_statement(after_failure::release, id, c);
}

void skip_right(void* context, std::uint32_t n) {
  static_cast<connection*>(context)->record_position += n;
}

void advance_high_water(connection* c) {
  if (c->record_position - 1 > c->high_water) c->high_water = c->record_position - 1;
}

// Format control reached the format end before the item's field: the
// record is written, a new one begun, and the walk goes on from the
// reversion point. Kept out of the usual item's path: it is rare.
[[gnu::noinline]] int next_record_and_field(statement_context& ctx, connection* c,
                                            const positioner& pos) {
  if (!c->format.field_seen) return fail(ctx, c, runtime::msg::infinite_format_loop);
  if (std::uint32_t err = write_record(c)) return fail(ctx, c, err);
  begin_record(c);
  if (format_advance(c->format, pos) == advance_result::format_end)
    return fail(ctx, c, runtime::msg::infinite_format_loop);
  return 0;
}

int place_formatted(statement_context& ctx, connection* c, const item& it) {
  const positioner pos{skip_right, c};
  // A field with repeats left applies again without a walk of the program.
  if (format_repeats_left(c->format)) {
    --c->format.remaining;
  } else if (format_advance(c->format, pos) == advance_result::format_end) {
    if (int err = next_record_and_field(ctx, c, pos)) return err;
  }
  const field& f = c->format.current;
  if ((f.kind == format_kind::integer_field && it.type != item_type::integer) ||
      (f.kind == format_kind::exponent_field && it.type != item_type::real) ||
      (f.kind == format_kind::character_field && it.type != item_type::character))
    return fail(ctx, c, runtime::msg::type_mismatch);
  const std::int64_t w =
      f.kind == format_kind::character_field ? (it.length > 0 ? it.length : 0) : f.w;
  if (!room_for(c, w)) return fail(ctx, c, runtime::msg::record_overflow);
  char* dest = c->buffer + (c->record_position - 1);
  convert::field_status status = convert::field_status::written;
  switch (f.kind) {
    case format_kind::character_field:
      std::memcpy(dest, it.text, static_cast<std::size_t>(w));
      break;
    case format_kind::integer_field:
      status =
          convert::format_integer_field(it.integer, static_cast<std::int32_t>(w), f.d, 0, dest);
      break;
    default: {
      std::uint32_t bits;
      std::memcpy(&bits, &it.real, sizeof bits);
      status = convert::format_exponent_field(bits, static_cast<int>(w), c->format.k, f.d, f.e,
                                              0, dest);
      break;
    }
  }
  c->record_position += w;
  advance_high_water(c);
  // The asterisks stay in the record; whether the overflow is reported at
  // all is the statement's choice, and the statement goes on when not.
  if (status == convert::field_status::overflow)
    fail_statement(after_failure::leave, runtime::msg::output_conversion, c);
  return 0;
}

int place_list_directed(statement_context& ctx, connection* c, const item& it) {
  if (it.type != item_type::character) return fail(ctx, c, runtime::msg::type_mismatch);
  const std::int64_t length = it.length > 0 ? it.length : 0;
  // The record's leading blank, when the item fits the line after it; it
  // counts against the line width.
  if (c->leading_blank_pending && c->record_position + length <= c->list_width) {
    if (!room_for(c, 1)) return fail(ctx, c, runtime::msg::record_overflow);
    ++c->record_position;
    c->leading_blank_pending = false;
  }
  // No delimiters around it, no separator after a character item before it.
  if (!room_for(c, length)) return fail(ctx, c, runtime::msg::record_overflow);
  std::memcpy(c->buffer + (c->record_position - 1), it.text, static_cast<std::size_t>(length));
  c->record_position += length;
  advance_high_water(c);
  return 0;
}

int end_statement(statement_context& ctx, connection* c) {
  // Control items before the next field are executed; format_end here
  // begins no new record.
  if (!ctx.list_directed && !format_repeats_left(c->format))
    format_advance(c->format, positioner{skip_right, c});
  if (std::uint32_t err = write_record(c)) return fail(ctx, c, err);
  release_unit(c);
  ctx.clear();
  return 0;
}

int transfer_all(statement_context& ctx, items list, mark m) {
  connection* c = ctx.unit;
  for (const item& it : list) {
    int err = ctx.list_directed ? place_list_directed(ctx, c, it) : place_formatted(ctx, c, it);
    if (err) return err;
  }
  if (m == mark::end_of_list) return end_statement(ctx, c);
  return 0;
}

int begin_output(statement_context& ctx, std::int32_t unit, statement_options options, bool list) {
  connection* c = nullptr;
  if (int err = claim_and_connect(unit, statement_kind::write, options, &c)) return err;
  if (c->read_only) return fail(ctx, c, runtime::msg::write_read_only);
  // The unit takes formatted sequential output: every connection here is one.
  // Input read ahead on the unit is given back, so that the record goes
  // where reading stopped.
  if (!give_back_read_ahead(c)) return fail(ctx, c, runtime::msg::write_error);
  ctx.unit = c;
  ctx.list_directed = list;
  begin_record(c);
  c->leading_blank_pending = list;
  return 0;
}

}  // namespace

int write_formatted(statement_context& ctx, std::int32_t unit, const format_item* program,
                    items first, mark m, statement_options options) {
  if (int err = begin_output(ctx, unit, options, false)) return err;
  format_reset(ctx.unit->format, program);
  return transfer_all(ctx, first, m);
}

int write_formatted_more(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return 0;
  return transfer_all(ctx, more, m);
}

int write_list_directed(statement_context& ctx, std::int32_t unit, items first, mark m,
                        statement_options options) {
  if (int err = begin_output(ctx, unit, options, true)) return err;
  return transfer_all(ctx, first, m);
}

int write_list_directed_more(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return 0;
  return transfer_all(ctx, more, m);
}

}  // namespace fmtio
