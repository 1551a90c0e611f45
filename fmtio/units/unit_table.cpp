// The unit table and the life of a connection record: created on the first
// reference to a unit, claimed (busy) for the span of each statement, given
// its defaults when connected, closed at the end of the run in unit-number
// order (standard handles are never closed; input read ahead on standard
// input is given back when it can seek), and removed. The table is plain static storage so
// that nothing of it is torn down while another thread ends the process.
// Claiming passes the I/O gate: once a console event has begun to close the
// units on its own thread, the main thread cannot claim a record that is
// being freed, and the table is changed by one thread at a time. The busy
// flag is atomic: the closing thread leaves a unit alone while a statement
// holds it, and releasing it is the statement's last touch of the record,
// after which the closing thread may close and free it.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fmtio/units/unit.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/lifecycle/console_events.h"
#include "runtime/lifecycle/run_end.h"

namespace fmtio {
namespace {

// The record's busy flag as the two threads share it: a release when a
// statement lets the record go, an acquire when the closing thread looks.
bool is_busy(const connection* c) { return c->busy.load(std::memory_order_acquire); }
void set_busy(connection* c, bool busy) { c->busy.store(busy, std::memory_order_release); }

// Whether the unit's handle is one it opened, and so its own to close: the
// standard handles stay open for whoever uses them after the program.
bool holds_own_handle(const connection* c) {
  return platform::is_valid_handle(c->handle) && !platform::is_standard_handle(c->handle);
}

constexpr int max_units = 32;

// Sorted by unit number.
connection* table[max_units];
int table_count = 0;
// Where the last unit claimed was found: a run of statements on one unit
// finds it again without the search. Only a hint, checked before use.
int last_found = 0;

// A new record for the unit, put in the table at `at`; null when the table
// is full or there is no memory. Out of line: a unit's first statement
// makes it, every other one finds it.
[[gnu::cold]] connection* new_unit_record(std::int32_t unit, int at) {
  if (table_count == max_units) return nullptr;
  // The memory comes from malloc, not from operator new: the nothrow new
  // of the C++ run-time fails by throwing inside, and with the address
  // space exhausted the exception itself has no room, which ends the
  // process in std::terminate instead of diagnostic 41.
  void* room = std::malloc(sizeof(connection));
  if (!room) return nullptr;
  connection* c = new (room) connection{};
  c->unit = unit;
  c->handle = platform::invalid_handle;
  c->device_kind = device::none;
  std::memmove(table + at + 1, table + at, sizeof(connection*) * (table_count - at));
  table[at] = c;
  ++table_count;
  return c;
}

// The unit's record found by the search, or made; null when it cannot be
// made. Out of line: a run of statements on one unit finds its record where
// the last claim found it.
[[gnu::noinline]] connection* searched_unit_record(std::int32_t unit) {
  int at = 0;
  while (at < table_count && table[at]->unit < unit) ++at;
  if (at < table_count && table[at]->unit == unit) {
    last_found = at;
    return table[at];
  }
  return new_unit_record(unit, at);
}

}  // namespace

void store_unit_name(connection* c, const char* text, std::size_t n) {
  std::memcpy(c->name, text, n);
  c->name[n] = '\0';
  c->name_length = n;
  c->has_name = true;
}

message_id acquire_unit(std::int32_t unit, statement_kind kind, connection** out) {
  *out = nullptr;
  if (unit < lowest_unit) return runtime::msg::invalid_unit;
  runtime::io_gate gate;
  const int at = last_found;
  connection* const c = at < table_count && table[at]->unit == unit ? table[at] : searched_unit_record(unit);
  if (!c) return runtime::msg::no_memory;
  *out = c;
  if (is_busy(c)) return runtime::msg::recursive_io;
  set_busy(c, true);
  if (c->connected) pick_console_handle(c, kind);
  return message_id::none;
}

void pick_console_handle(connection* c, statement_kind kind) {
  if (!c->console_by_statement) return;
  if (kind == statement_kind::read)
    c->handle = platform::standard_handle(platform::std_stream::input);
  else if (kind == statement_kind::write)
    c->handle = platform::standard_handle(platform::std_stream::output);
}

bool file_held_by_another_unit(const connection* c) {
  for (int i = 0; i < table_count; ++i) {
    const connection* other = table[i];
    if (other == c || !other->connected || other->handle == platform::invalid_handle ||
        platform::is_standard_handle(other->handle) || (c->read_only && other->read_only))
      continue;
    if (platform::same_file(other->identity, c->identity)) return true;
  }
  return false;
}

void release_unit(connection* c) {
  if (!c) return;
  set_busy(c, false);
  // A console event that came while the statement made its last effect
  // (the last record of the table, given its bounded time) ends the run
  // here, after the statement, and not after whatever follows.
  runtime::act_on_received_event();
}

void set_connection_defaults(connection* c) {
  // A record of 132 columns and one more for LIST carriage control; the
  // record's end comes after the area.
  constexpr std::size_t record_columns = 132;
  c->record_area = record_columns + 1;
  c->list_width = 80;
  // The buffer begins as one block, or one record and its end when that is
  // larger: a file is read in blocks of the free space. A standard stream
  // begins with one record and its end: standard input redirected is read a
  // byte at a time, a console delivers a line per read, and the prompts are
  // records; the buffer grows if a longer line comes. A short run then
  // touches that many fewer pages.
  constexpr std::size_t block_bytes = 8192;
  const std::size_t one_record = c->record_area + 1;
  c->initial_capacity =
      platform::is_standard_handle(c->handle) ? one_record : std::max(block_bytes, one_record);
}

bool ensure_capacity(connection* c, std::size_t n) {
  if (n <= c->capacity) return true;
  char* grown = static_cast<char*>(std::realloc(c->buffer, n));
  if (!grown) return false;
  c->buffer = grown;
  c->capacity = n;
  return true;
}

void reset_unconnected(connection* c) {
  if (holds_own_handle(c)) platform::close(c->handle);
  std::free(c->buffer);
  c->buffer = nullptr;
  c->capacity = 0;
  c->handle = platform::invalid_handle;
  c->connected = false;
  c->name_length = 0;
  c->name[0] = '\0';
  c->has_name = false;
  c->in.ahead_count = 0;
  c->read_only = c->disk_file = c->truncate_pending = c->console_by_statement = false;
  c->device_kind = device::none;
}

bool give_back_read_ahead(connection* c) {
  if (c->in.ahead_count == 0) return true;
  // A terminal, a pipe or a device cannot move back: what it delivered
  // beyond the last record is gone for any other reader anyway. A file
  // whose kind the system cannot tell is taken for a disk file: its bytes
  // are not dropped unasked.
  const platform::file_kind kind = platform::file_type(c->handle);
  if (kind != platform::file_kind::disk && kind != platform::file_kind::unknown) {
    c->in.ahead_count = 0;
    return true;
  }
  if (!platform::seek_relative(c->handle, -static_cast<std::int64_t>(c->in.ahead_count))) {
    c->system_error = platform::last_error();
    return false;
  }
  c->in.ahead_count = 0;
  return true;
}

message_id close_unit(connection* c) {
  message_id result = message_id::none;
  const bool on_standard_input =
      platform::is_standard_stream(c->handle, platform::std_stream::input);
  if (holds_own_handle(c)) {
    if (!platform::close(c->handle)) {
      c->system_error = platform::last_error();
      result = runtime::msg::close_error;
    }
  } else if (on_standard_input && !give_back_read_ahead(c)) {
    // Bytes read ahead on standard input are left for whoever reads it next.
    result = runtime::msg::close_error;
  }
  c->handle = platform::invalid_handle;
  // A close that failed is reported with the name the unit had.
  char name[max_name_length + 1];
  const std::size_t name_length = c->has_name ? c->name_length : 0;
  if (result != message_id::none) std::memcpy(name, c->name, name_length);
  reset_unconnected(c);
  if (result != message_id::none && name_length > 0) store_unit_name(c, name, name_length);
  else store_unit_name(c, unknown_file_name.data(), unknown_file_name.size());
  return result;
}

void close_all_units() {
  for (int i = 0; i < table_count;) {
    connection* c = table[i];
    if (is_busy(c)) {
      ++i;  // a statement holds it: left to the system
      continue;
    }
    if (c->connected) {
      const message_id err = close_unit(c);
      if (err != message_id::none) fail_statement(after_failure::leave, err, c);
    }
    std::memmove(table + i, table + i + 1, sizeof(connection*) * (table_count - i - 1));
    --table_count;
    c->~connection();
    std::free(c);
  }
}

}  // namespace fmtio
