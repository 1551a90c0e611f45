// Name resolution. A console unit given no name takes FOR_ACCEPT (unit -3)
// or FOR_TYPE (unit -2) from the environment, else its standard handle under
// the name CONIN$ or CONOUT$. Any other name is cut and trimmed as typed (a
// name from the environment is taken whole), tested against the device
// names (a device keeps its name cut at the dot and may take a standard
// handle), else made absolute when the full-path service gives a path that
// fits. Before the open, USER becomes CON and AUX and LINE become COM1.
#include "fmtio/units/name_resolution.h"

#include <cstring>

#include "fmtio/units/device_table.h"
#include "platform/device_spellings.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/env_switch.h"

namespace fmtio {
namespace {

namespace dn = platform::device_name;

// A device name that stands for another. USER is the console under its
// other name: the unit connects exactly as CON does, the handle following
// each statement. AUX and LINE open COM1. A device on a standard handle
// needs no open.
void settle_device(connection* c, resolved_name* r) {
  if (c->device_kind == device::console_alias) {
    store_unit_name(c, dn::console.data(), dn::console.size());
    const device_result dev = match_device_name(c->name, c->name_length);
    c->device_kind = dev.kind;
    c->console_by_statement = dev.console_by_statement;
  }
  if (c->device_kind == device::serial_port) store_unit_name(c, dn::com1.data(), dn::com1.size());
  if (c->device_kind == device::standard_input || c->device_kind == device::standard_output ||
      c->device_kind == device::standard_error)
    r->open_needed = false;
}

// The text that names the file, before it is trimmed: the name given, the
// empty name for any other unit given none, or for a console unit given
// none the file its environment variable names.
struct name_source {
  const char* text;
  std::size_t length;
  bool from_environment;  // taken whole, so that a longer one is refused
};

// A console unit given no name whose variable names no file connects to
// its standard handle under the console's name.
void connect_console_default(connection* c, bool input, resolved_name* r) {
  const std::string_view name = input ? dn::console_input : dn::console_output;
  store_unit_name(c, name.data(), name.size());
  c->handle = platform::standard_handle(input ? platform::std_stream::input
                                              : platform::std_stream::output);
  // A closed standard handle: the console is opened by its name.
  r->open_needed = c->handle == platform::invalid_handle;
  r->device = true;
}

// The first phase: where the name comes from. False when there is no name
// to resolve, the console unit connected to its standard handle instead.
bool find_name_source(connection* c, const char* file, std::size_t n, resolved_name* r,
                      name_source* out) {
  *out = name_source{file, n, false};
  if (file) return true;
  const bool input = c->unit == console_input_unit;
  if (!input && c->unit != console_output_unit) {
    // This program gives every other unit its name; without one the name
    // is empty, and the open fails as the platform refuses an empty name.
    *out = name_source{"", 0, false};
    return true;
  }
  // The console units take a file from the environment when it names one.
  // An empty value counts as unset, as on Windows, where a variable cannot
  // hold the empty text.
  const char* value = runtime::env_value(input ? runtime::env_var::console_input_file
                                               : runtime::env_var::console_output_file);
  if (!value || *value == '\0') {
    connect_console_default(c, input, r);
    return false;
  }
  *out = name_source{value, std::strlen(value), true};
  return true;
}

// The third phase, on the trimmed name: a device name keeps its name cut at
// the dot and may take a standard handle. False when the name is no device.
bool resolve_device_name(connection* c, const name_text& name, resolved_name* r) {
  const device_result dev = match_device_name(name.text, name.length);
  if (dev.kind == device::none) return false;
  store_unit_name(c, name.text, dev.length);
  c->device_kind = dev.kind;
  c->console_by_statement = dev.console_by_statement;
  r->device = true;
  if (dev.kind == device::standard_output || dev.kind == device::console_alias) {
    c->handle = platform::standard_handle(platform::std_stream::output);
  } else if (dev.kind == device::standard_input) {
    c->handle = platform::standard_handle(platform::std_stream::input);
  } else if (dev.kind == device::standard_error) {
    c->handle = platform::standard_handle(platform::std_stream::error);
  }
  settle_device(c, r);
  return true;
}

// The last phase, for a name that is no device: made absolute when the
// full-path service gives a path that fits, else kept as typed.
message_id resolve_path_name(connection* c, const name_text& name) {
  const char* text = name.text;
  const std::size_t n = name.length;
  if (n > max_name_length) {
    // Only a name from the environment can be this long; the diagnostic
    // shows as much of it as a name can hold.
    store_unit_name(c, text, max_name_length);
    return runtime::msg::bad_file_name;
  }
  // A name with a NUL inside has no C-string form to resolve; it is kept as
  // typed and the open refuses it as an invalid name.
  if (n > 0 && std::memchr(text, '\0', n) == nullptr) {
    char typed[max_name_length + 1];
    std::memcpy(typed, text, n);
    typed[n] = '\0';
    char absolute[max_name_length + 1];
    std::size_t len = platform::full_path(typed, absolute, sizeof absolute);
    if (len >= 1 && len <= max_name_length) {
      store_unit_name(c, absolute, len);
      return message_id::none;
    }
  }
  store_unit_name(c, text, n);
  return message_id::none;
}

}  // namespace

message_id resolve_file_name(connection* c, const char* file, std::size_t n, resolved_name* r) {
  r->open_needed = true;
  r->device = false;
  name_source source;
  if (!find_name_source(c, file, n, r, &source)) return message_id::none;
  // The second phase: a typed name is taken to at most 256 characters, a
  // name from the environment whole.
  const name_text name = trim_file_name(
      source.text, source.length,
      source.from_environment ? static_cast<std::size_t>(-1) : max_name_length);
  if (resolve_device_name(c, name, r)) return message_id::none;
  return resolve_path_name(c, name);
}

}  // namespace fmtio
