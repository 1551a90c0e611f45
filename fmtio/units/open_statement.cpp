// OPEN and the implicit connection: the OPEN statement, the default
// connection of a unit at its first READ or WRITE, and the connection
// itself: the name resolved and stored before anything is opened, the
// system open with read and write access and the read-only fallback, the
// error mapping, the file type, the defaults, and truncation pending for
// disk files so that an existing file keeps its old contents until the
// first record is written. What the connection is decides what its records
// do to the file, so a connection whose kind the system cannot tell is
// refused before anything is written.
#include "fmtio/units/device_table.h"
#include "fmtio/units/name_resolution.h"
#include "fmtio/units/unit.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/lifecycle/run_end.h"

namespace fmtio {
namespace {

// The mapping from the system's refusal of an open to the error number.
struct error_mapping {
  platform::error_class refusal;
  message_id id;
};
constexpr error_mapping open_errors[] = {
    {platform::error_class::file_not_found, runtime::msg::file_not_found},
    {platform::error_class::path_not_found, runtime::msg::file_not_found},
    {platform::error_class::too_many_open_files, runtime::msg::open_failure},
    {platform::error_class::access_denied, runtime::msg::permission_denied},
    {platform::error_class::write_protected, runtime::msg::permission_denied},
    {platform::error_class::no_such_volume, runtime::msg::no_such_device},
    {platform::error_class::no_such_device, runtime::msg::no_such_device},
    {platform::error_class::file_exists, runtime::msg::cannot_overwrite},
    {platform::error_class::already_exists, runtime::msg::cannot_overwrite},
    {platform::error_class::invalid_name, runtime::msg::bad_file_name},
    {platform::error_class::bad_path_name, runtime::msg::bad_file_name},
    {platform::error_class::name_too_long, runtime::msg::bad_file_name},
};

// Any other code is an open failure whose system text is shown first.
message_id map_open_error(connection* c, platform::sys_error code) {
  platform::error_class refusal = platform::classify(code);
  for (const auto& m : open_errors)
    if (m.refusal == refusal) return m.id;
  c->system_error = code;
  return runtime::msg::open_failure;
}

// A connection that the system cannot describe (its kind, or where its
// writes go) is an open failure with the system's own text for the query
// that failed. Taking it for some kind would decide by chance whether an
// old file is cut or its head overwritten.
message_id refuse_undescribed(connection* c) {
  c->system_error = platform::last_error();
  return runtime::msg::open_failure;
}

// Whether the first record written is to end the file after it: a disk
// file is cut there, unless its writes all go to the end (standard output
// appended to a log), where a cut would take away what other programs
// appended in the meantime. A file the run-time opened itself writes where
// its position is (it never opens one to append), so only a handle it was
// given is asked. message_id::none or the failure.
message_id settle_truncation(connection* c, bool opened_here) {
  c->truncate_pending = false;
  if (!c->disk_file) return message_id::none;
  if (opened_here) {
    c->truncate_pending = true;
    return message_id::none;
  }
  platform::set_last_error(0);
  const platform::write_mode mode = platform::write_mode_of(c->handle);
  if (mode == platform::write_mode::unknown) return refuse_undescribed(c);
  c->truncate_pending = mode == platform::write_mode::at_position;
  return message_id::none;
}

// The connection proper: the name resolved, the system open with the
// read-only fallback, the kind of file, the defaults and the buffer.
// Returns message_id::none or the failure; a handle opened here is left in
// the record, whose reset closes it.
message_id connect_unit(const char* file, std::size_t file_length, open_status status,
                        connection* c) {
  c->device_kind = device::none;
  c->console_by_statement = c->read_only = false;
  c->handle = platform::invalid_handle;
  resolved_name r{};
  if (message_id err = resolve_file_name(c, file, file_length, &r); err != message_id::none)
    return err;

  platform::opened_file reached{platform::file_kind::unknown, {0, 0, false}};
  {
    runtime::io_gate gate;
    if (r.open_needed) {
      // Status old opens an existing file only, unknown an existing file or
      // a new one; nothing is cut here.
      const platform::creation how = status == open_status::old
                                         ? platform::creation::must_exist
                                         : platform::creation::create_if_missing;
      platform::handle h = platform::invalid_handle;
      platform::sys_error code = platform::open_file(
          c->name, c->name_length, platform::access::read_write, how, r.device, &h, &reached);
      platform::error_class refusal = platform::classify(code);
      if (refusal == platform::error_class::access_denied ||
          refusal == platform::error_class::write_protected) {
        // Refused for writing: tried once more for reading; the unit may
        // not be written whether or not that succeeds.
        c->read_only = true;
        code = platform::open_file(c->name, c->name_length, platform::access::read, how, r.device, &h,
                                   &reached);
      }
      if (code != 0) return map_open_error(c, code);
      c->handle = h;
    }
    c->identity = reached.identity;
    // The kind of file is learnt once, here, from the open where there was
    // one (its own status query): it tells a disk file, and how standard
    // input is read. A closed standard stream is no file at all: nothing
    // to learn, and its first transfer fails.
    c->disk_file = false;
    if (c->handle != platform::invalid_handle) {
      if (!r.open_needed) {
        platform::set_last_error(0);
        reached.kind = platform::file_type(c->handle);
      }
      if (reached.kind == platform::file_kind::unknown) return refuse_undescribed(c);
      c->disk_file = reached.kind == platform::file_kind::disk;
    }
    c->in.connected_kind = reached.kind;
    c->in.connected_handle = c->handle;
    c->in.read_mode_known = false;
    // Each connection holds its file as the share mode "others may read"
    // does. Between the units of this process that does not rest on the
    // system's locks, which some file systems lack: the same file under any
    // name is refused here wherever the share mode refuses it.
    if (r.open_needed && c->disk_file && file_held_by_another_unit(c))
      return map_open_error(c, platform::sharing_violation_error());
  }

  set_connection_defaults(c);
  if (message_id err = settle_truncation(c, r.open_needed); err != message_id::none) return err;
  if (!ensure_capacity(c, c->initial_capacity)) return runtime::msg::no_memory;
  c->in.ahead_start = c->in.ahead_count = 0;
  c->in.record_start = c->in.record_end = c->in.position = 0;
  c->out.count = 0;
  c->where = input_whereabouts{};
  c->connected = true;
  runtime::arm_exit_handler(close_all_units);
  return message_id::none;
}

}  // namespace

error_number connect_by_default(connection* c, statement_kind kind) {
  // Sequential, formatted; a READ needs an existing file.
  const open_status status = kind == statement_kind::read ? open_status::old : open_status::unknown;
  if (message_id err = connect_unit(nullptr, 0, status, c); err != message_id::none)
    return fail_statement(after_failure::reset_and_release, err, c);
  return no_error;
}

error_number claim_and_connect(std::int32_t unit, statement_kind kind, connection** out) {
  connection* c = nullptr;
  if (message_id err = acquire_unit(unit, kind, &c); err != message_id::none)
    return fail_statement(after_failure::leave, err, c);
  *out = c;
  if (!c->connected) {
    if (error_number err = connect_by_default(c, kind)) return err;
    // Connected on the console name by this very statement: its handle is
    // chosen for it as on every later one.
    pick_console_handle(c, kind);
  }
  return no_error;
}

error_number open_unit(std::int32_t unit, std::string_view name, open_status status) {
  connection* c = nullptr;
  if (message_id err = acquire_unit(unit, statement_kind::open, &c); err != message_id::none)
    return fail_statement(after_failure::leave, err, c);
  if (c->connected) {
    // Re-opening a connected unit closes it first.
    if (message_id err = close_unit(c); err != message_id::none)
      return fail_statement(after_failure::release, err, c);
  }
  if (message_id err = connect_unit(name.data(), name.size(), status, c); err != message_id::none)
    return fail_statement(after_failure::reset_and_release, err, c);
  release_unit(c);
  return no_error;
}

}  // namespace fmtio
