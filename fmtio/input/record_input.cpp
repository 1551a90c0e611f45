// Record input: cutting the byte stream of a unit into records, in place in
// its buffer. A line feed ends a record, and one carriage return just before
// it is dropped; any other carriage return is data. A last line without a
// terminator is a record, however long. A record of the single byte Ctrl-Z
// is the end of the file. Records are cut out of the read-ahead without
// copying; the read-ahead moves to the buffer start only when a record
// continues beyond it, and the buffer doubles when a record does not fit,
// up to the longest record and its CR LF: a longer line is an error as
// soon as the buffer holds more of it than that, and nothing more is read.
// Disk files and a console are read in blocks of all the free space;
// standard input redirected from a file or a pipe is read one byte at a
// time, so that nothing after the current line is taken from it. A read
// that delivers less than it asked for ends nothing by itself, except on a
// console that delivers a line per read.
#include <cstdint>
#include <cstring>

#include "fmtio/input/record_input.h"
#include "runtime/diagnostics/catalogue.h"

namespace fmtio {
namespace {

constexpr char line_feed = 10;
constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t ctrl_z = 26;

// The longest record with its CR LF: the most that the buffer grows to.
constexpr std::size_t max_record_capacity = max_record_length + 2;

// The record runs from the buffer's start to the line feed at lf; the bytes
// after it, up to `filled`, are the read-ahead.
void record_to(connection* c, std::size_t lf, std::size_t filled) {
  c->in.record_start = 0;
  c->in.record_end = lf;
  c->in.ahead_start = lf + 1;
  c->in.ahead_count = filled - (lf + 1);
}

// Reads until the buffer holds a line feed, the source ends or fails. The
// bytes held so far stand at the buffer's start.
record_status read_record(connection* c, const byte_source& source, std::size_t held,
                          message_id* error) {
  for (;;) {
    if (held == c->capacity) {
      // Doubled, keeping the bytes held. Full at the largest size, it holds
      // no line end: the line is longer than any record.
      const std::size_t grown = c->capacity < max_record_capacity / 2 ? c->capacity * 2
                                                                     : max_record_capacity;
      if (c->capacity >= max_record_capacity || !ensure_capacity(c, grown)) {
        *error = runtime::msg::record_too_long;
        return record_status::failed;
      }
    }
    const std::size_t ask = source.single_byte ? 1 : c->capacity - held;
    read_outcome r = source.read(source.context, c->buffer + held, ask);
    // An interrupted read gives a console interrupt the chance to end the
    // process first.
    if (r.failure_kind == platform::error_class::interrupted) platform::yield();
    if (!r.ok) {
      c->system_error = r.code;
      if (r.failure_kind == platform::error_class::end_of_file) return record_status::end_of_file;
      if (r.failure_kind == platform::error_class::broken_pipe && source.standard_input)
        return record_status::end_of_file;
      *error = runtime::msg::read_error;
      return record_status::failed;
    }
    std::size_t got = r.got;
    if (got == 0) {
      if (held == 0) return record_status::end_of_file;
      // The last line of the file, without a line feed.
      c->in.record_start = 0;
      c->in.record_end = held;
      return record_status::record;
    }
    // A short read is only what the source had at hand: a pipe or a FIFO
    // delivers a line in pieces, so the record goes on with the next read
    // and ends at a line feed or at the end of the data. Only a console that
    // delivers a line per read ends the line there (the user typed end of
    // input after it). There is room, the read asked for more.
    if (got < ask && c->buffer[held + got - 1] != line_feed && source.line_console &&
        source.line_console(source.context))
      c->buffer[held + got++] = line_feed;
    if (const void* lf = std::memchr(c->buffer + held, line_feed, got)) {
      record_to(c, static_cast<std::size_t>(static_cast<const char*>(lf) - c->buffer), held + got);
      return record_status::record;
    }
    held += got;
  }
}

bool handle_is_line_console(void* context) {
  return platform::is_line_console(static_cast<const connection*>(context)->handle);
}

read_outcome read_handle(void* context, char* into, std::size_t n) {
  auto* c = static_cast<connection*>(context);
  // Cleared first, so that the code afterwards belongs to this read.
  platform::set_last_error(0);
  read_outcome r{};
  r.ok = platform::read(c->handle, into, n, &r.got);
  r.code = platform::last_error();
  r.failure_kind = platform::classify(r.code);
  return r;
}

}  // namespace

record_status cut_record(connection* c, const byte_source& source, message_id* error) {
  const void* lf = c->in.ahead_count > 0
                       ? std::memchr(c->buffer + c->in.ahead_start, line_feed, c->in.ahead_count)
                       : nullptr;
  if (lf) {
    // The whole record is in the read-ahead: it stays where it is.
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - c->buffer);
    c->in.record_start = c->in.ahead_start;
    c->in.record_end = at;
    c->in.ahead_count -= at + 1 - c->in.ahead_start;
    c->in.ahead_start = at + 1;
  } else {
    // The record continues beyond the read-ahead: what is held moves to the
    // buffer's start and the record is read on from there.
    const std::size_t held = c->in.ahead_count;
    if (held > 0 && c->in.ahead_start > 0) std::memmove(c->buffer, c->buffer + c->in.ahead_start, held);
    c->in.ahead_start = 0;
    c->in.ahead_count = 0;
    record_status r = read_record(c, source, held, error);
    if (r != record_status::record) return r;
  }
  if (c->in.record_end > c->in.record_start &&
      static_cast<std::uint8_t>(c->buffer[c->in.record_end - 1]) == carriage_return)
    --c->in.record_end;
  if (c->in.record_end - c->in.record_start > max_record_length) {
    *error = runtime::msg::record_too_long;
    return record_status::failed;
  }
  if (c->in.record_end - c->in.record_start == 1 &&
      static_cast<std::uint8_t>(c->buffer[c->in.record_start]) == ctrl_z)
    return record_status::end_of_file;
  c->in.position = c->in.record_start;
  c->in.skipped_past_end = 0;
  return record_status::record;
}

namespace {

// Learns how the unit's handle is read, once for the handle. Its kind is
// asked of the system only for standard input whose handle is not the one
// the connection learnt (a unit on the console name takes standard input
// for a READ). A kind the system cannot tell is read a byte at a time,
// which takes nothing beyond the line.
void learn_read_mode(connection* c) {
  input_record& in = c->in;
  in.standard_input = platform::is_standard_stream(c->handle, platform::std_stream::input);
  const platform::file_kind kind = !in.standard_input ? platform::file_kind::unknown
                                   : c->handle == in.connected_handle
                                       ? in.connected_kind
                                       : platform::file_type(c->handle);
  in.single_byte = in.standard_input && kind != platform::file_kind::character;
  in.read_from = c->handle;
  in.read_mode_known = true;
}

}  // namespace

record_status next_input_record(connection* c, message_id* error) {
  if (!c->in.read_mode_known || c->in.read_from != c->handle) learn_read_mode(c);
  const byte_source source{read_handle, c, c->in.single_byte, c->in.standard_input,
                           handle_is_line_console};
  return cut_record(c, source, error);
}

}  // namespace fmtio
