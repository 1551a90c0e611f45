// The input statements: the formatted READ (begin call, transfer calls, end
// of list) and the list-directed READ with an empty item list. Every begin
// call makes the next record current, so a statement never reads what the
// previous one left of its record; a new record is begun within a statement
// only when an item needs one. At the end of the list the control items
// before the next field are executed, no record is begun, and the rest of
// the current record is abandoned. Once a statement has ended, transfer
// calls on its context do nothing and report success.
#include <cstdlib>

#include "fmtio/input/column_check.h"
#include "fmtio/input/field_input.h"
#include "fmtio/input/input_location.h"
#include "fmtio/input/record_input.h"
#include "fmtio/statement_frame.h"
#include "runtime/diagnostics/catalogue.h"

namespace fmtio {
namespace {

error_number next_record(statement_context& ctx, connection* c) {
  check_table_line(c, false);
  message_id error = message_id::none;
  switch (next_input_record(c, &error)) {
    case record_status::record: count_input_line(c->where); return no_error;
    case record_status::end_of_file:
      tell_end_of_file(c);
      return fail_statement(ctx, runtime::msg::end_of_file);
    default:
      tell_line_being_read(c);
      return fail_statement(ctx, error);
  }
}

// A field that is not taken where it stands: a character field, one that a
// comma ends early, one completed with blanks, or one whose text is
// invalid. Kept out of the usual item's path: all are rare. A numeric field
// that the scan in place refused fails here, if at all, so this is where a
// failed field's location is told.
[[gnu::noinline]] error_number transfer_copied(statement_context& ctx, connection* c,
                                               const field& f, int scale, const input_item& it) {
  const bool character = f.kind == format_kind::character_field;
  const std::uint32_t w =
      !character ? f.width : it.length > 0 ? static_cast<std::uint32_t>(it.length) : 0;
  // Room for every field of this program (file names are 80 columns); a
  // wider blank-completed field takes its copy from the heap.
  char spare[256];
  field_text t{};
  const std::size_t start = c->in.position;
  if (!take_field(c, w, !character, spare, sizeof spare, &t)) {
    tell_field_location(c, start, c->buffer + start, c->in.record_end - start);
    return fail_statement(ctx, runtime::msg::no_memory);
  }
  const message_id err = convert_field(f, scale, t.text, t.length, it);
  if (err != message_id::none) tell_field_location(c, start, t.text, t.length);
  if (t.heap) std::free(t.heap);
  if (err != message_id::none) return fail_statement(ctx, err);
  return no_error;
}

// Formatted input. Every begin call makes the next record current; format
// control starts before it is read, so that a failure to read it knows the
// statement it belongs to.
struct formatted_input {
  using item = input_item;
  static constexpr statement_kind kind = statement_kind::read;
  const format_plan* program;  // none for the transfer calls after the begin

  error_number start(statement_context& ctx, connection* c) const {
    ctx.list_directed = false;
    format_control_reset(c->format, *program);
    return begin_input(ctx, c);
  }

  // One step and the items its field takes one after another, in the one
  // record: the field and its scale factor are the step's for all of them.
  static error_number transfer(statement_context& ctx, connection* c, input_items items,
                               std::size_t* taken) {
    format_control& fc = c->format;
    // A new step's skips and new record work on the input record.
    if (error_number err = format_take_step(
            fc, [c](std::uint64_t n) { skip_right_input(c, n); },
            [&] { return next_record(ctx, c); },
            [&] { return fail_statement(ctx, runtime::msg::infinite_format_loop); }))
      return err;
    const field f = fc.step->f;
    const int scale = fc.step->scale;
    const std::size_t n = static_cast<std::size_t>(format_take_uses(fc, items.size()));
    *taken = n;
    const bool numeric = f.kind != format_kind::character_field;
    for (std::size_t at = 0; at < n; ++at) {
      if (numeric) {
        at += convert_in_place(c, f, scale, items.subspan(at, n - at));
        if (at == n) break;
      }
      const input_item& it = items[at];
      if (!field_takes(f, it)) return fail_statement(ctx, runtime::msg::type_mismatch);
      if (error_number err = transfer_copied(ctx, c, f, scale, it)) return err;
    }
    return no_error;
  }

  // The control items before the next field are executed; no record is
  // begun, and the rest of this one is abandoned.
  static error_number finish(statement_context&, connection* c) {
    check_table_line(c, format_uses_left(c->format));
    if (const std::uint64_t n = format_end_of_list_skip(c->format)) skip_right_input(c, n);
    return no_error;
  }

  static error_number begin_input(statement_context& ctx, connection* c) {
    input_statement_begins(c, ctx.list_directed);
    return next_record(ctx, c);
  }
};

// List-directed input with no items: the record is consumed without a byte
// of it being examined.
struct list_input {
  using item = input_item;
  static constexpr statement_kind kind = statement_kind::read;

  static error_number start(statement_context& ctx, connection* c) {
    ctx.list_directed = true;
    return formatted_input::begin_input(ctx, c);
  }
  static error_number transfer(statement_context&, connection*, input_items items,
                               std::size_t* taken) {
    *taken = items.size();
    return no_error;
  }
  static error_number finish(statement_context&, connection*) { return no_error; }
};

}  // namespace

error_number read_formatted(statement_context& ctx, std::int32_t unit, const format_plan& program,
                            input_items first, mark m) {
  const formatted_input d{&program};
  if (error_number err = begin_statement(ctx, unit, d)) return err;
  return transfer_items(ctx, first, m, d);
}

error_number read_more(statement_context& ctx, input_items more, mark m) {
  return transfer_items(ctx, more, m, formatted_input{nullptr});
}

error_number read_list_directed(statement_context& ctx, std::int32_t unit) {
  const list_input d;
  if (error_number err = begin_statement(ctx, unit, d)) return err;
  return transfer_items(ctx, {}, mark::end_of_list, d);
}

}  // namespace fmtio
