// Name resolution. A console unit given no name takes FOR_ACCEPT (unit -3)
// or FOR_TYPE (unit -2) from the environment, else its standard handle under
// the name CONIN$ or CONOUT$. Any other name is cut and trimmed as typed (a
// name from the environment is taken whole), tested against the device
// names (a device keeps its name cut at the dot and may take a standard
// handle), else made absolute when the full-path service gives a path that
// fits. Before the open, USER becomes CON and AUX and LINE become COM1.
#include "fmtio/name_resolution.h"

#include <cstring>

#include "fmtio/device_names.h"
#include "platform/device_names.h"
#include "runtime/catalogue.h"
#include "runtime/env_switch.h"

namespace fmtio {
namespace {

namespace dn = platform::device_name;

// A device name that stands for another. USER is the console under its
// other name: the unit connects exactly as CON does, the handle following
// each statement. AUX and LINE open COM1. A device on a standard handle
// needs no open.
void settle_device(connection* c, resolved_name* r) {
  if (c->device_kind == device_user) {
    store_unit_name(c, dn::console.data(), dn::console.size());
    const device_result dev = match_device_name(c->name, c->name_length);
    c->device_kind = dev.code;
    c->console_by_statement = dev.console_by_statement;
  }
  if (c->device_kind == device_com1) store_unit_name(c, dn::com1.data(), dn::com1.size());
  if (c->device_kind == device_stdin || c->device_kind == device_stdout ||
      c->device_kind == device_stderr)
    r->open_needed = false;
}

}  // namespace

message_id resolve_file_name(connection* c, const char* file, std::size_t n, resolved_name* r) {
  r->open_needed = true;
  r->device = false;
  const char* text = file;
  bool from_environment = false;
  const bool input = c->unit == console_input_unit;
  const bool console_unit = input || c->unit == console_output_unit;
  if (!text && !console_unit) {
    // This program gives every other unit its name; without one the name
    // is empty, and the open fails as the platform refuses an empty name.
    text = "";
    n = 0;
  }
  if (!text) {
    // The console units take a file from the environment when it names one.
    // An empty value counts as unset, as on Windows, where a variable
    // cannot hold the empty text.
    const char* value =
        runtime::env_value(input ? runtime::env_var::console_input_file : runtime::env_var::console_output_file);
    if (!value || *value == '\0') {
      const std::string_view name = input ? dn::console_input : dn::console_output;
      store_unit_name(c, name.data(), name.size());
      c->handle = platform::standard_handle(input ? platform::std_stream::input
                                                  : platform::std_stream::output);
      // A closed standard handle: the console is opened by its name.
      r->open_needed = c->handle == platform::invalid_handle;
      r->device = true;
      return message_id::none;
    }
    text = value;
    n = std::strlen(value);
    from_environment = true;
  }
  // A typed name is taken to at most 256 characters; a name from the
  // environment is taken whole, so that a longer one is refused below.
  const name_text trimmed =
      trim_file_name(text, n, from_environment ? static_cast<std::size_t>(-1) : max_name_length);
  text = trimmed.text;
  n = trimmed.length;

  device_result dev = match_device_name(text, n);
  if (dev.code != device_none) {
    store_unit_name(c, text, dev.length);
    c->device_kind = dev.code;
    c->console_by_statement = dev.console_by_statement;
    r->device = true;
    if (dev.code == device_stdout || dev.code == device_user) {
      c->handle = platform::standard_handle(platform::std_stream::output);
    } else if (dev.code == device_stdin) {
      c->handle = platform::standard_handle(platform::std_stream::input);
    } else if (dev.code == device_stderr) {
      c->handle = platform::standard_handle(platform::std_stream::error);
    }
    settle_device(c, r);
    return message_id::none;
  }
  if (n > max_name_length) {
    // Only a name from the environment can be this long; the diagnostic
    // shows as much of it as a name can hold.
    store_unit_name(c, text, max_name_length);
    return runtime::msg::bad_file_name;
  }
  // Made absolute when the full-path service gives a path that fits, else
  // kept as typed. A name with a NUL inside has no C-string form to resolve;
  // it is kept as typed and the open refuses it as an invalid name.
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

}  // namespace fmtio
