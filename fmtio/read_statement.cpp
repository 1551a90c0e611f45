// The input statements: the formatted READ (begin call, transfer calls, end
// of list) and the list-directed READ with an empty item list. Every begin
// call makes the next record current, so a statement never reads what the
// previous one left of its record; a new record is begun within a statement
// only when an item needs one. At the end of the list the control items
// before the next field are executed, no record is begun, and the rest of
// the current record is abandoned. Once a statement has ended, transfer
// calls on its context do nothing and report success.
#include <cstdlib>

#include "fmtio/column_check.h"
#include "fmtio/field_input.h"
#include "fmtio/input_location.h"
#include "fmtio/record_input.h"
#include "runtime/catalogue.h"

namespace fmtio {
namespace {

// The statement fails: it ends here, and a severe failure ends the process.
error_number fail(statement_context& ctx, connection* c, message_id id) {
  ctx.clear();
  return fail_statement(after_failure::release, id, c);
}

error_number next_record(statement_context& ctx, connection* c) {
  check_table_line(c, false);
  message_id error = message_id::none;
  switch (next_input_record(c, &error)) {
    case record_status::record: count_input_line(c->where); return no_error;
    case record_status::end_of_file:
      tell_end_of_file(c);
      return fail(ctx, c, runtime::msg::end_of_file);
    default:
      tell_line_being_read(c);
      return fail(ctx, c, error);
  }
}

// A field that is not taken where it stands: a character field, one that a
// comma ends early, one completed with blanks, or one whose text is
// invalid. Kept out of the usual item's path: all are rare. A numeric field
// that the scan in place refused fails here, if at all, so this is where a
// failed field's location is told.
[[gnu::noinline]] error_number transfer_copied(statement_context& ctx, connection* c,
                                               const field& f, int scale, const item& it) {
  const bool character = f.kind == format_kind::character_field;
  const std::uint32_t w =
      !character ? f.width : it.length > 0 ? static_cast<std::uint32_t>(it.length) : 0;
  // Room for every field of this program (file names are 80 columns); a
  // wider blank-completed field takes its copy from the heap.
  char spare[256];
  field_text t{};
  const std::size_t start = c->position;
  if (!take_field(c, w, !character, spare, sizeof spare, &t)) {
    tell_field_location(c, start, c->buffer + start, c->record_end - start);
    return fail(ctx, c, runtime::msg::no_memory);
  }
  const message_id err = convert_field(c, f, scale, t.text, t.length, it);
  if (err != message_id::none) tell_field_location(c, start, t.text, t.length);
  if (t.heap) std::free(t.heap);
  if (err != message_id::none) return fail(ctx, c, err);
  return no_error;
}

error_number transfer_item(statement_context& ctx, connection* c, const item& it) {
  format_control& fc = c->format;
  // A new step's skips and new record work on the input record.
  if (error_number err = format_take_step(
          fc, [c](std::uint64_t n) { skip_right_input(c, n); }, [&] { return next_record(ctx, c); },
          [&] { return fail(ctx, c, runtime::msg::infinite_format_loop); }))
    return err;
  const format_step& step = *fc.step;
  if (!field_takes(step.f, it)) return fail(ctx, c, runtime::msg::type_mismatch);
  if (step.f.kind != format_kind::character_field && convert_in_place(c, step.f, step.scale, it))
    return no_error;
  return transfer_copied(ctx, c, step.f, step.scale, it);
}

void end_statement(statement_context& ctx, connection* c) {
  // The control items before the next field are executed; no record is
  // begun, and the rest of this one is abandoned.
  check_table_line(c, format_uses_left(c->format));
  if (const std::uint64_t n = format_end_of_list_skip(c->format)) skip_right_input(c, n);
  release_unit(c);
  ctx.clear();
}

error_number transfer_all(statement_context& ctx, items list, mark m) {
  connection* c = ctx.unit;
  for (const item& it : list)
    if (error_number err = transfer_item(ctx, c, it)) return err;
  if (m == mark::end_of_list) end_statement(ctx, c);
  return no_error;
}

// Claims the unit, connects it by default on its first use and makes the
// first record current.
error_number begin_input(statement_context& ctx, std::int32_t unit, statement_options options,
                         const format_plan* program, connection** out) {
  connection* c = nullptr;
  if (error_number err = claim_and_connect(unit, statement_kind::read, options, &c)) return err;
  // Format control starts before the first record is read, so that a
  // failure to read it knows the statement it belongs to.
  if (program) format_control_reset(c->format, *program);
  input_statement_begins(c, program == nullptr);
  // The unit takes formatted sequential input: every connection here is one.
  ctx.unit = c;
  *out = c;
  // Input fills the buffer that output records are built in.
  c->clean_from = 0;
  return next_record(ctx, c);
}

}  // namespace

error_number read_formatted(statement_context& ctx, std::int32_t unit, const format_plan& program,
                            items first, mark m, statement_options options) {
  connection* c = nullptr;
  ctx.list_directed = false;
  if (error_number err = begin_input(ctx, unit, options, &program, &c)) return err;
  return transfer_all(ctx, first, m);
}

error_number read_formatted_more(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return no_error;
  return transfer_all(ctx, more, m);
}

error_number read_list_directed(statement_context& ctx, std::int32_t unit, statement_options options) {
  // The record is consumed without a byte of it being examined.
  connection* c = nullptr;
  ctx.list_directed = true;
  if (error_number err = begin_input(ctx, unit, options, nullptr, &c)) return err;
  release_unit(c);
  ctx.clear();
  return no_error;
}

}  // namespace fmtio
