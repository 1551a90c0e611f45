// The end of a failed input/output statement: the unit's name copied for the
// message, the system's own text for a saved system error code, the unit treated as the failure says, and the diagnostic with the
// unit number and the name as its two inserts (never as part of the format
// text). A severe failure that is no ending of its own (a close failing
// while a failed run ends) writes nothing.
#include <cstring>

#include "fmtio/units/unit.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/diagnostics/diagnostics.h"

namespace fmtio {
namespace {

void apply(after_failure then, connection* c) {
  switch (then) {
    case after_failure::leave: break;
    case after_failure::release: release_unit(c); break;
    case after_failure::reset_and_release:
      reset_unconnected(c);
      release_unit(c);
      break;
  }
}

}  // namespace

error_number fail_statement(after_failure then, message_id id, connection* c) {
  // The name as the unit has it now: a reset below frees it. A second
  // statement on a busy unit shows none, since the unit is another's.
  char name[max_name_length + 1];
  if (c && c->has_name && id != runtime::msg::recursive_io) {
    std::memcpy(name, c->name, c->name_length);
    name[c->name_length] = '\0';
  } else {
    std::memcpy(name, unknown_file_name.data(), unknown_file_name.size());
    name[unknown_file_name.size()] = '\0';
  }
  const std::int32_t unit = c ? c->unit : 0;

  if (!runtime::failure_is_reported(id)) {
    if (c) {
      c->system_error = 0;
      apply(then, c);
    }
    return runtime::number_of(id);
  }
  if (c && c->system_error != 0) {
    runtime::write_system_text_line(c->system_error);
    c->system_error = 0;
  }
  if (c) apply(then, c);
  runtime::issue_diagnostic(id, 2, static_cast<int>(unit), name);
  return runtime::number_of(id);
}

error_number fail_statement(statement_context& ctx, message_id id) {
  connection* c = ctx.claimed;
  ctx.clear();
  return fail_statement(after_failure::release, id, c);
}

}  // namespace fmtio
