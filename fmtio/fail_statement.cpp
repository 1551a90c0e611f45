// The end of a failed input/output statement: the unit's name copied for the
// message, the output conversion error passed over silently where the WRITE
// asked for that, the system's own text for a saved system error code, the
// disposition applied to the unit, and the diagnostic with the unit number
// and the name as its two inserts (never as part of the format text).
#include <cstring>

#include "fmtio/unit.h"
#include "runtime/catalogue.h"
#include "runtime/diagnostics.h"

namespace fmtio {
namespace {
constexpr char unknown_name[] = "\"Unknown\"";
}

int fail_statement(int disposition, std::uint32_t id, int return_value, connection* c) {
  (void)return_value;
  char name[max_name_length + 1];
  if (c && c->has_name && id != runtime::msg::recursive_io) {
    std::memcpy(name, c->name, c->name_length);
    name[c->name_length] = '\0';
  } else {
    std::memcpy(name, unknown_name, sizeof unknown_name);
  }
  std::int32_t unit = c ? c->unit : 0;

  if (id == runtime::msg::output_conversion && c &&
      (c->options & option_no_output_conversion_error) != 0) {
    c->system_error = 0;
    if (disposition == 1) release_unit(c);
    return static_cast<int>(id & 0xFFFFu);
  }
  if (c && c->system_error != 0) {
    runtime::write_system_text_line(c->system_error);
    c->system_error = 0;
  }
  if (c) {
    switch (disposition) {
      case 1: release_unit(c); break;
      case 2:
        reset_unconnected(c);
        release_unit(c);
        break;
      case 3: close_unit(c); break;
      default: break;
    }
  }
  runtime::for__issue_diagnostic(id, 2, static_cast<int>(unit), name);
  return static_cast<int>(id & 0xFFFFu);
}

}  // namespace fmtio
