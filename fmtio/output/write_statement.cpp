// The output statements: the formatted WRITE and the list-directed WRITE of
// character items, each whole in one call. Every WRITE begins one blank
// record and writes it when its list ends; a formatted field is placed in
// its columns, and the record reaches to the last column a field wrote, so
// columns skipped after the last field are not part of it. A numeric field
// too narrow for its value holds asterisks and the statement goes on without
// a word. List-directed output puts one blank before the first item of the
// record and writes character items without delimiters or separators.
#include <cstring>

#include "convert/exponent_format.h"
#include "convert/integer_format.h"
#include "fmtio/output/record_output.h"
#include "fmtio/statement_frame.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/run_end.h"

namespace fmtio {
namespace {

// Moves the record position past the w columns just written. A record's
// position only moves right (a skip or a field; no format item moves it
// back), so the record reaches to the end of the latest field.
void advance_written(connection* c, std::size_t w) {
  c->out.position += w;
  c->out.length = c->out.position;
}

// The columns a field takes for the item: a numeric field its width, a
// character field the item's length.
std::size_t written_width(const field& f, const output_item& it) {
  if (f.kind != format_kind::character_field) return f.width;
  return it.length > 0 ? static_cast<std::size_t>(it.length) : 0;
}

// The opening of every WRITE once it has its unit: a unit opened only to be
// read takes no record; input read ahead on the unit is given back, so that
// the record goes where reading stopped; then a blank record is begun.
error_number begin_output(statement_context& ctx, connection* c) {
  if (c->read_only) return fail_statement(ctx, runtime::msg::write_read_only);
  if (!give_back_read_ahead(c)) return fail_statement(ctx, runtime::msg::write_error);
  begin_record(c);
  return no_error;
}

// The end of every WRITE: its record is written. Compiled into both places
// that end a record (the end of the list, a new record), so that a row's
// statement makes no call of its own for it.
[[gnu::always_inline]] inline error_number end_output(statement_context& ctx, connection* c) {
  if (message_id err = write_record(c); err != message_id::none) return fail_statement(ctx, err);
  return no_error;
}

// The fields of one step side by side from the record position, each item
// in its own, up to the first item of another type than the field writes;
// the record then reaches to the end of the last field placed. Room has
// been made for all their columns. Returns the fields placed.
std::size_t place_fields(connection* c, const field& f, int scale, output_items items) {
  const item_type type = field_item_type(f.kind);
  std::size_t placed = 0;
  char* dest = c->buffer + c->out.position;
  // A numeric field too narrow for its value holds asterisks and the
  // statement goes on: the output conversion error is never reported, and a
  // system code kept from before is not left for a later message.
  bool overflow = false;
  switch (f.kind) {
    case format_kind::integer_field:
      for (; placed < items.size() && items[placed].type == type; ++placed) {
        overflow |= convert::format_integer_field(items[placed].integer,
                                                  static_cast<std::int32_t>(f.width), f.digits, 0,
                                                  dest) == convert::field_status::overflow;
        dest += f.width;
      }
      break;
    case format_kind::exponent_field:
      for (; placed < items.size() && items[placed].type == type; ++placed) {
        std::uint32_t bits;
        std::memcpy(&bits, &items[placed].real, sizeof bits);
        overflow |= convert::format_exponent_field(bits, static_cast<int>(f.width), scale, f.digits,
                                                   f.exponent_digits, 0,
                                                   dest) == convert::field_status::overflow;
        dest += f.width;
      }
      break;
    default:
      for (const output_item& it : items) {
        if (it.type != type) break;
        const std::size_t w = written_width(f, it);
        std::memcpy(dest, it.text, w);
        dest += w;
        ++placed;
      }
      break;
  }
  if (overflow) c->system_error = 0;
  if (placed > 0) advance_written(c, static_cast<std::size_t>(dest - (c->buffer + c->out.position)));
  return placed;
}

struct formatted_output {
  using item = output_item;
  static constexpr statement_kind kind = statement_kind::write;
  const format_plan& program;

  error_number start(statement_context& ctx, connection* c) const {
    if (error_number err = begin_output(ctx, c)) return err;
    format_control_reset(c->format, program);
    return no_error;
  }

  // One step and the items its field takes one after another, side by side
  // in the one record: the field and its scale factor are the step's for
  // all of them, and room is made for all their columns at once, before
  // their types are looked at. An item of the wrong type fails the
  // statement where it stands, after the fields before it are placed.
  static error_number transfer(statement_context& ctx, connection* c, output_items items,
                               std::size_t* taken) {
    format_control& fc = c->format;
    // A new step's skips move the record position; its new record writes
    // this one and begins a blank one.
    if (error_number err = format_take_step(
            fc, [c](std::uint64_t n) { c->out.position += static_cast<std::size_t>(n); },
            [&] {
              if (error_number err = end_output(ctx, c)) return err;
              begin_record(c);
              return no_error;
            },
            [&] { return fail_statement(ctx, runtime::msg::infinite_format_loop); }))
      return err;
    const field& f = fc.step->f;
    const int scale = fc.step->scale;
    const std::size_t n = static_cast<std::size_t>(format_take_uses(fc, items.size()));
    *taken = n;
    std::size_t columns = 0;
    if (f.kind != format_kind::character_field) {
      columns = n * f.width;
    } else {
      for (const output_item& it : items.first(n)) columns += written_width(f, it);
    }
    if (!room_for(c, columns)) return fail_statement(ctx, runtime::msg::record_overflow);
    if (place_fields(c, f, scale, items.first(n)) < n)
      return fail_statement(ctx, runtime::msg::type_mismatch);
    return no_error;
  }

  // Control items before the next field are executed; no new record is
  // begun.
  static error_number finish(statement_context& ctx, connection* c) {
    c->out.position += static_cast<std::size_t>(format_end_of_list_skip(c->format));
    return end_output(ctx, c);
  }
};

struct list_output {
  using item = output_item;
  static constexpr statement_kind kind = statement_kind::write;

  static error_number start(statement_context& ctx, connection* c) {
    if (error_number err = begin_output(ctx, c)) return err;
    c->out.leading_blank_pending = true;
    return no_error;
  }

  static error_number transfer(statement_context& ctx, connection* c, output_items items,
                               std::size_t* taken) {
    *taken = 1;
    const output_item& it = items.front();
    if (it.type != item_type::character) return fail_statement(ctx, runtime::msg::type_mismatch);
    const std::size_t length = it.length > 0 ? static_cast<std::size_t>(it.length) : 0;
    // The record's leading blank, when the item fits the line after it; it
    // counts against the line width.
    if (c->out.leading_blank_pending && c->out.position + 1 + length <= c->list_width) {
      if (!room_for(c, 1)) return fail_statement(ctx, runtime::msg::record_overflow);
      ++c->out.position;
      c->out.leading_blank_pending = false;
    }
    // No delimiters around it, no separator after a character item before it.
    if (!room_for(c, length)) return fail_statement(ctx, runtime::msg::record_overflow);
    std::memcpy(c->buffer + c->out.position, it.text, length);
    advance_written(c, length);
    return no_error;
  }

  static error_number finish(statement_context& ctx, connection* c) { return end_output(ctx, c); }
};

}  // namespace

// A statement whole in one call passes the I/O gate once, around its claim
// and its records together (the claim's own pass within is the same
// thread's again and costs no locked operation).
error_number write_formatted(std::int32_t unit, const format_plan& program, output_items list) {
  const runtime::io_gate gate;
  return run_statement(unit, list, formatted_output{program});
}

error_number write_list_directed(std::int32_t unit, output_items list) {
  const runtime::io_gate gate;
  return run_statement(unit, list, list_output{});
}

}  // namespace fmtio
