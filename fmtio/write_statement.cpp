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

#include "convert/exponent_format.h"
#include "convert/integer_format.h"
#include "fmtio/record_output.h"
#include "runtime/catalogue.h"
#include "runtime/run_end.h"

namespace fmtio {
namespace {

// The statement fails: it ends here, and a severe failure ends the process.
error_number fail(statement_context& ctx, connection* c, message_id id) {
  ctx.clear();
  return fail_statement(after_failure::release, id, c);
}

void extend_written_length(connection* c) {
  if (c->record_position - 1 > c->written_length) c->written_length = c->record_position - 1;
}

// The item type that a field kind writes: the integer field an integer,
// the exponent field a real, the character field a character item.
item_type written_type(format_kind kind) {
  static_assert(format_kind::exponent_field == format_kind{7} &&
                    format_kind::character_field == format_kind{8},
                "the field kinds close the list");
  static constexpr item_type by_kind[] = {
      item_type::none, item_type::none,    item_type::none, item_type::none,     item_type::none,
      item_type::none, item_type::integer, item_type::real, item_type::character};
  return by_kind[static_cast<std::size_t>(kind)];
}

error_number place_formatted(statement_context& ctx, connection* c, const item& it) {
  format_control& fc = c->format;
  // A new step's skips move the record position; its new record writes
  // this one and begins a blank one.
  if (error_number err = format_take_step(
          fc, [c](std::uint64_t n) { c->record_position += static_cast<std::int64_t>(n); },
          [&] {
            if (message_id err = write_record(c); err != message_id::none) return fail(ctx, c, err);
            begin_record(c);
            return no_error;
          },
          [&] { return fail(ctx, c, runtime::msg::infinite_format_loop); }))
    return err;
  const format_step& step = *fc.step;
  const field& f = step.f;
  if (it.type != written_type(f.kind)) return fail(ctx, c, runtime::msg::type_mismatch);
  const std::int64_t w =
      f.kind == format_kind::character_field ? (it.length > 0 ? it.length : 0) : f.width;
  if (!room_for(c, w)) return fail(ctx, c, runtime::msg::record_overflow);
  char* dest = c->buffer + (c->record_position - 1);
  convert::field_status status = convert::field_status::written;
  switch (f.kind) {
    case format_kind::character_field:
      std::memcpy(dest, it.text, static_cast<std::size_t>(w));
      break;
    case format_kind::integer_field:
      status =
          convert::format_integer_field(it.integer, static_cast<std::int32_t>(w), f.digits, 0, dest);
      break;
    default: {
      std::uint32_t bits;
      std::memcpy(&bits, &it.real, sizeof bits);
      status = convert::format_exponent_field(bits, static_cast<int>(w), step.scale, f.digits, f.exponent_digits,
                                              0, dest);
      break;
    }
  }
  c->record_position += w;
  extend_written_length(c);
  // The asterisks stay in the record; whether the overflow is reported at
  // all is the statement's choice, and the statement goes on when not.
  if (status == convert::field_status::overflow)
    fail_statement(after_failure::leave, runtime::msg::output_conversion, c);
  return no_error;
}

error_number place_list_directed(statement_context& ctx, connection* c, const item& it) {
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
  extend_written_length(c);
  return no_error;
}

error_number end_statement(statement_context& ctx, connection* c) {
  // Control items before the next field are executed; format_end here
  // begins no new record.
  if (!ctx.list_directed)
    c->record_position += static_cast<std::int64_t>(format_end_of_list_skip(c->format));
  if (message_id err = write_record(c); err != message_id::none) return fail(ctx, c, err);
  release_unit(c);
  ctx.clear();
  return no_error;
}

error_number transfer_all(statement_context& ctx, items list, mark m) {
  connection* c = ctx.unit;
  if (ctx.list_directed) {
    for (const item& it : list)
      if (error_number err = place_list_directed(ctx, c, it)) return err;
  } else {
    for (const item& it : list)
      if (error_number err = place_formatted(ctx, c, it)) return err;
  }
  if (m == mark::end_of_list) return end_statement(ctx, c);
  return no_error;
}

error_number begin_output(statement_context& ctx, std::int32_t unit, statement_options options, bool list) {
  connection* c = nullptr;
  if (error_number err = claim_and_connect(unit, statement_kind::write, options, &c)) return err;
  if (c->read_only) return fail(ctx, c, runtime::msg::write_read_only);
  // The unit takes formatted sequential output: every connection here is one.
  // Input read ahead on the unit is given back, so that the record goes
  // where reading stopped.
  if (!give_back_read_ahead(c)) return fail(ctx, c, runtime::msg::write_error);
  ctx.unit = c;
  ctx.list_directed = list;
  begin_record(c);
  c->leading_blank_pending = list;
  return no_error;
}

// One pass of the I/O gate for a statement that ends within the call.
struct whole_statement_gate {
  const bool held;
  explicit whole_statement_gate(mark m) : held(m == mark::end_of_list) {
    if (held) runtime::io_gate_enter();
  }
  ~whole_statement_gate() {
    if (held) runtime::io_gate_leave();
  }
  whole_statement_gate(const whole_statement_gate&) = delete;
  whole_statement_gate& operator=(const whole_statement_gate&) = delete;
};

}  // namespace

error_number write_formatted(statement_context& ctx, std::int32_t unit, const format_item* program,
                             items first, mark m, statement_options options) {
  // A statement whole in one call passes the I/O gate once, around its
  // claim and its record together; the passes within are the same
  // thread's again and cost no locked operation.
  const whole_statement_gate gate(m);
  if (error_number err = begin_output(ctx, unit, options, false)) return err;
  format_control_reset(ctx.unit->format, program);
  return transfer_all(ctx, first, m);
}

error_number write_formatted_more(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return no_error;
  return transfer_all(ctx, more, m);
}

error_number write_list_directed(statement_context& ctx, std::int32_t unit, items first, mark m,
                                 statement_options options) {
  const whole_statement_gate gate(m);
  if (error_number err = begin_output(ctx, unit, options, true)) return err;
  return transfer_all(ctx, first, m);
}

error_number write_list_directed_more(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return no_error;
  return transfer_all(ctx, more, m);
}

}  // namespace fmtio
