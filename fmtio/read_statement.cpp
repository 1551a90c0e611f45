// The input statements: the formatted READ (begin call, transfer calls, end
// of list) and the list-directed READ with an empty item list. Every begin
// call makes the next record current, so a statement never reads what the
// previous one left of its record; a new record is begun within a statement
// only when an item needs one. At the end of the list the control items
// before the next field are executed, no record is begun, and the rest of
// the current record is abandoned. Once a statement has ended, transfer
// calls on its context do nothing and report success.
#include <cstdlib>

#include "fmtio/input_location.h"
#include "fmtio/record_input.h"
#include "runtime/catalogue.h"

namespace fmtio {
namespace {

// The statement fails: it ends here, and a severe failure ends the process.
int fail(statement_context& ctx, connection* c, std::uint32_t id) {
  ctx.clear();
  return fail_statement(after_failure::release, id, c);
}

// A numeric field taken in place failed: its columns end at the position.
[[gnu::noinline]] int fail_in_field(statement_context& ctx, connection* c, std::uint32_t id) {
  const std::size_t w = c->format.current.w;
  tell_field_location(c, c->position - w, c->buffer + c->position - w, w);
  return fail(ctx, c, id);
}

int next_record(statement_context& ctx, connection* c) {
  std::uint32_t error = 0;
  switch (next_input_record(c, &error)) {
    case get_result::record: ++c->lines_read; return 0;
    case get_result::end_of_file:
      tell_end_of_file(ctx, c);
      return fail(ctx, c, runtime::msg::end_of_file);
    default:
      tell_line_being_read(c);
      return fail(ctx, c, error);
  }
}

void skip_right(void* context, std::uint32_t n) {
  skip_right_input(static_cast<connection*>(context), n);
}

// Format control reached the format end before the item's field: the
// next record, and the walk from the reversion point. Kept out of the
// usual item's path, like the copied field below: both are rare.
[[gnu::noinline]] int next_record_and_field(statement_context& ctx, connection* c,
                                            const positioner& pos) {
  if (!c->format.field_seen) return fail(ctx, c, runtime::msg::infinite_format_loop);
  if (int err = next_record(ctx, c)) return err;
  if (format_advance(c->format, pos) == advance_result::format_end)
    return fail(ctx, c, runtime::msg::infinite_format_loop);
  return 0;
}

// A field that is not taken where it stands: a character field, one that a
// comma ends early or one completed with blanks.
[[gnu::noinline]] int transfer_copied(statement_context& ctx, connection* c, const field& f,
                                      std::uint32_t w, bool character, const item& it) {
  // Room for every field of this program (file names are 80 columns); a
  // wider blank-completed field takes its copy from the heap.
  char spare[256];
  field_text t{};
  const std::size_t start = c->position;
  if (!take_field(c, w, !character, spare, sizeof spare, &t)) {
    tell_field_location(c, start, c->buffer + start, c->record_end - start);
    return fail(ctx, c, runtime::msg::no_memory);
  }
  std::uint32_t err = convert_field(c, f, c->format.k, t.text, t.length, it);
  if (err != 0) tell_field_location(c, start, t.text, t.length);
  if (t.heap) std::free(t.heap);
  if (err != 0) return fail(ctx, c, err);
  return 0;
}

int transfer_item(statement_context& ctx, connection* c, const item& it) {
  const positioner pos{skip_right, c};
  // A field with repeats left applies again without a walk of the program.
  if (format_repeats_left(c->format)) {
    --c->format.remaining;
  } else if (format_advance(c->format, pos) == advance_result::format_end) {
    if (int err = next_record_and_field(ctx, c, pos)) return err;
  }
  const field& f = c->format.current;
  if (!field_takes(f, it)) return fail(ctx, c, runtime::msg::type_mismatch);
  const bool character = f.kind == format_kind::character_field;
  const std::uint32_t w = !character ? f.w : it.length > 0 ? static_cast<std::uint32_t>(it.length) : 0;
  // The usual numeric field is scanned where it stands, with no copy to
  // make or give back; a real one goes straight to the scanner.
  if (const char* text = nullptr; !character && take_whole_field(c, w, true, &text)) {
    if (f.kind == format_kind::exponent_field) {
      if (scan_real_item(c, f, c->format.k, text, w, it) != convert::scan_status::ok)
        return fail_in_field(ctx, c, runtime::msg::input_conversion);
      return 0;
    }
    if (std::uint32_t err = convert_field(c, f, c->format.k, text, w, it))
      return fail_in_field(ctx, c, err);
    return 0;
  }
  return transfer_copied(ctx, c, f, w, character, it);
}

void end_statement(statement_context& ctx, connection* c) {
  if (!format_repeats_left(c->format)) format_advance(c->format, positioner{skip_right, c});
  release_unit(c);
  ctx.clear();
}

int transfer_all(statement_context& ctx, items list, mark m) {
  connection* c = ctx.unit;
  for (const item& it : list)
    if (int err = transfer_item(ctx, c, it)) return err;
  if (m == mark::end_of_list) end_statement(ctx, c);
  return 0;
}

// Claims the unit, connects it by default on its first use and makes the
// first record current.
int begin_input(statement_context& ctx, std::int32_t unit, statement_options options,
                const format_item* program, connection** out) {
  connection* c = nullptr;
  if (int err = claim_and_connect(unit, statement_kind::read, options, &c)) return err;
  // Format control starts before the first record is read, so that a
  // failure to read it knows the statement it belongs to.
  if (program) format_reset(c->format, program);
  c->lines_before_statement = c->lines_read;
  // The unit takes formatted sequential input: every connection here is one.
  ctx.unit = c;
  *out = c;
  return next_record(ctx, c);
}

}  // namespace

int read_formatted(statement_context& ctx, std::int32_t unit, const format_item* program,
                   items first, mark m, statement_options options) {
  connection* c = nullptr;
  ctx.list_directed = false;
  if (int err = begin_input(ctx, unit, options, program, &c)) return err;
  return transfer_all(ctx, first, m);
}

int read_formatted_more(statement_context& ctx, items more, mark m) {
  if (!ctx.unit) return 0;
  return transfer_all(ctx, more, m);
}

int read_list_directed(statement_context& ctx, std::int32_t unit, statement_options options) {
  // The record is consumed without a byte of it being examined.
  connection* c = nullptr;
  ctx.list_directed = true;
  if (int err = begin_input(ctx, unit, options, nullptr, &c)) return err;
  release_unit(c);
  ctx.clear();
  return 0;
}

}  // namespace fmtio
