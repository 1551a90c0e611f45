// Connecting a unit: the OPEN request with its keyword list, the implicit
// connection of the console units at their first statement, and the
// connection itself: the name resolved (trimmed, tested against the device
// names, made absolute, stored before anything is opened so that every
// diagnostic shows it), the system open with read and write access and the
// read-only fallback, the error mapping, the file type, the defaults, and
// truncation pending for disk files so that an existing file keeps its old
// contents until the first record is written.
#include <cstdlib>
#include <cstring>

#include "fmtio/device_names.h"
#include "fmtio/unit.h"
#include "runtime/catalogue.h"
#include "runtime/exit_handler.h"

namespace fmtio {
namespace {

enum class open_status { old_file, new_file, scratch, unknown, replace, invalid };

struct open_parameters {
  const char* file;  // nullptr: no FILE= given
  std::size_t file_length;
  open_status status;
};

struct status_name {
  const char* text;
  open_status status;
};
constexpr status_name status_names[] = {
    {"OLD", open_status::old_file},       {"NEW", open_status::new_file},
    {"SCRATCH", open_status::scratch},    {"UNKNOWN", open_status::unknown},
    {"REPLACE", open_status::replace},
};

// Matched in upper case with trailing blanks dropped.
open_status match_status(const char* text, std::size_t n) {
  while (n > 0 && text[n - 1] == ' ') --n;
  for (const auto& s : status_names) {
    std::size_t i = 0;
    for (; i < n && s.text[i] != '\0'; ++i) {
      char ch = text[i];
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      if (ch != s.text[i]) break;
    }
    if (i == n && s.text[i] == '\0') return s.status;
  }
  return open_status::invalid;
}

// The mapping from the system's refusal of an open to the error number.
struct error_mapping {
  platform::error_class cls;
  std::uint32_t id;
};
constexpr error_mapping open_errors[] = {
    {platform::error_class::file_not_found, runtime::msg::file_not_found},
    {platform::error_class::path_not_found, runtime::msg::file_not_found},
    {platform::error_class::too_many_open_files, runtime::msg::open_failure},
    {platform::error_class::access_denied, runtime::msg::permission_denied},
    {platform::error_class::write_protected, runtime::msg::permission_denied},
    {platform::error_class::invalid_drive, runtime::msg::no_such_device},
    {platform::error_class::bad_unit, runtime::msg::no_such_device},
    {platform::error_class::file_exists, runtime::msg::cannot_overwrite},
    {platform::error_class::already_exists, runtime::msg::cannot_overwrite},
    {platform::error_class::invalid_name, runtime::msg::bad_file_name},
    {platform::error_class::bad_path_name, runtime::msg::bad_file_name},
    {platform::error_class::name_too_long, runtime::msg::bad_file_name},
};

// Any other code is an open failure whose system text is shown first.
std::uint32_t map_open_error(connection* c, platform::sys_error code) {
  platform::error_class cls = platform::classify(code);
  for (const auto& m : open_errors)
    if (m.cls == cls) return m.id;
  c->system_error = code;
  return runtime::msg::open_failure;
}

void store_name(connection* c, const char* text, std::size_t n) {
  std::memcpy(c->name, text, n);
  c->name[n] = '\0';
  c->name_length = n;
  c->has_name = true;
}

platform::creation creation_of(open_status s) {
  switch (s) {
    case open_status::old_file: return platform::creation::open_existing;
    case open_status::new_file: return platform::creation::create_new;
    case open_status::replace: return platform::creation::create_always;
    default: return platform::creation::open_always;
  }
}

struct resolved {
  bool open_needed;  // false: a standard handle is already in place
  bool device;       // the name is a device name, opened as the platform has it
};

// Resolves the name into the record. Returns 0 or an error id.
std::uint32_t resolve_file_name(connection* c, const open_parameters& p, resolved* r) {
  r->open_needed = true;
  r->device = false;
  const char* text = p.file;
  std::size_t n = p.file_length;
  bool from_environment = false;
  const bool console_unit = c->unit == -3 || c->unit == -2;
  if (!text && !console_unit) {
    // This program gives every other unit its name; without one the name
    // is empty, and the open fails as the platform refuses an empty name.
    text = "";
    n = 0;
  }
  if (!text) {
    // The console units take a file from the environment when it names one.
    // An empty value counts as unset, as on the original platform, where a variable
    // cannot hold the empty text.
    const char* value = std::getenv(c->unit == -3 ? "FOR_ACCEPT" : "FOR_TYPE");
    if (!value || *value == '\0') {
      bool input = c->unit == -3;
      const char* name = input ? "CONIN$" : "CONOUT$";
      store_name(c, name, std::strlen(name));
      c->handle = platform::standard_handle(input ? platform::std_stream::input
                                                  : platform::std_stream::output);
      // A closed standard handle: the console is opened by its name.
      r->open_needed = c->handle == platform::invalid_handle;
      r->device = true;
      return 0;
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
    store_name(c, text, dev.length);
    c->device_kind = static_cast<std::int8_t>(dev.code);
    c->console_by_statement = dev.console_by_statement;
    r->device = true;
    if (dev.code == device_stdout || dev.code == device_user) {
      c->handle = platform::standard_handle(platform::std_stream::output);
    } else if (dev.code == device_stdin) {
      c->handle = platform::standard_handle(platform::std_stream::input);
    } else if (dev.code == device_stderr) {
      c->handle = platform::standard_handle(platform::std_stream::error);
    }
    return 0;
  }
  if (n > max_name_length) {
    // Only a name from the environment can be this long; the diagnostic
    // shows as much of it as a name can hold.
    store_name(c, text, max_name_length);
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
      store_name(c, absolute, len);
      return 0;
    }
  }
  store_name(c, text, n);
  return 0;
}

// The connection proper. Returns 0 or an error id.
std::uint32_t connect_unit(const open_parameters& p, connection* c) {
  c->device_kind = device_none;
  c->console_by_statement = c->read_only = false;
  c->handle = platform::invalid_handle;
  resolved r{};
  if (std::uint32_t err = resolve_file_name(c, p, &r)) return err;

  if (r.open_needed && c->device_kind != device_none) {
    // USER is the console under its other name: the unit connects exactly
    // as CON does, the handle following each statement.
    if (c->device_kind == device_user) {
      store_name(c, "CON", 3);
      device_result dev = match_device_name(c->name, c->name_length);
      c->device_kind = static_cast<std::int8_t>(dev.code);
      c->console_by_statement = dev.console_by_statement;
    }
    if (c->device_kind == device_com1) store_name(c, "COM1", 4);
    if (c->device_kind == device_stdin || c->device_kind == device_stdout ||
        c->device_kind == device_stderr)
      r.open_needed = false;
  }

  if (r.open_needed) {
    runtime::io_gate gate;
    platform::creation how = creation_of(p.status);
    platform::handle h = platform::invalid_handle;
    platform::sys_error code = platform::open_file(c->name, c->name_length,
                                                   platform::access::read_write, how, r.device, &h);
    platform::error_class cls = platform::classify(code);
    if (cls == platform::error_class::access_denied || cls == platform::error_class::write_protected) {
      // Refused for writing: tried once more for reading; the unit may not
      // be written whether or not that succeeds.
      c->read_only = true;
      code = platform::open_file(c->name, c->name_length, platform::access::read, how, r.device, &h);
    }
    if (code != 0) return map_open_error(c, code);
    // Each connection holds its file against every other one. Between the
    // units of this process that does not rest on the system's locks, which
    // some file systems lack: the same file under any name is refused here
    // as the share mode refuses it.
    if (platform::file_type(h) == platform::file_kind::disk && file_held_by_another_unit(c, h)) {
      platform::close(h);
      return map_open_error(c, platform::sharing_violation_error());
    }
    c->handle = h;
  }

  c->disk_file = platform::file_type(c->handle) == platform::file_kind::disk;
  set_connection_defaults(c);
  // The first record written ends the file right after it.
  c->truncate_pending = c->disk_file;
  if (!ensure_capacity(c, static_cast<std::size_t>(c->buffer_size))) return runtime::msg::no_memory;
  c->ahead_start = c->ahead_count = 0;
  c->record_start = c->record_end = c->position = 0;
  c->record_count = 0;
  c->connected = true;
  runtime::arm_exit_handler(close_all_units);
  return 0;
}

}  // namespace

int connect_by_default(connection* c, statement_kind kind) {
  // Sequential, formatted; a READ needs an existing file.
  open_parameters p{nullptr, 0,
                    kind == statement_kind::read ? open_status::old_file : open_status::unknown};
  std::uint32_t err = connect_unit(p, c);
  if (err != 0) {
    fail_statement(2, err, 0, c);
    return runtime::number_of(err);
  }
  return 0;
}

int claim_and_connect(std::int32_t unit, statement_kind kind, std::uint32_t options,
                    connection** out) {
  connection* c = nullptr;
  if (int err = acquire_unit(unit, kind, &c)) {
    fail_statement(0, runtime::id_of(err), 0, c);
    return err;
  }
  c->options = options;
  *out = c;
  if (!c->connected) {
    if (int err = connect_by_default(c, kind)) return err;
    // Connected on the console name by this very statement: its handle is
    // chosen for it as on every later one.
    pick_console_handle(c, kind);
  }
  return 0;
}

int open_unit(statement_context& ctx, std::int32_t unit, std::uint32_t options,
             const open_keyword* keywords, const open_value* values) {
  ctx.clear();
  connection* c = nullptr;
  if (int err = acquire_unit(unit, statement_kind::open, &c)) {
    fail_statement(0, runtime::id_of(err), 0, c);
    return err;
  }
  c->options = options;
  open_parameters p{nullptr, 0, open_status::unknown};
  for (const open_keyword* k = keywords; k->type != open_type_end; ++k) {
    if (k->type != open_type_character) continue;  // only character entries carry a value
    const open_value& v = *values++;
    if (k->keyword == open_keyword_file) {
      p.file = v.address;
      p.file_length = static_cast<std::size_t>(v.length);
    } else if (k->keyword == open_keyword_status) {
      p.status = match_status(v.address, static_cast<std::size_t>(v.length));
    }
  }
  if (p.status == open_status::invalid) {
    fail_statement(1, runtime::msg::open_failure, 0, c);
    return runtime::number_of(runtime::msg::open_failure);
  }
  if (c->connected) {
    // Re-opening a connected unit closes it first.
    if (int err = close_unit(c)) {
      fail_statement(1, runtime::id_of(err), 0, c);
      return err;
    }
  }
  std::uint32_t err = connect_unit(p, c);
  if (err != 0) {
    fail_statement(2, err, 0, c);
    return runtime::number_of(err);
  }
  release_unit(c);
  return 0;
}

}  // namespace fmtio
