// The message catalogue: every message the run-time can issue, as constant
// data. A message id holds the severity in bits 31-30 and the message number
// in the low 16 bits; each number has exactly one severity, written in the
// table alone: the names the program issues messages by are looked up in it
// by number. Texts end in CR LF and may hold printf-style inserts filled from
// the caller's arguments.
#pragma once

#include <cstdint>
#include <cstddef>
#include <iterator>
#include <span>

namespace runtime {

enum severity : std::uint32_t { sev_none = 0, sev_info = 1, sev_error = 2, sev_severe = 3 };

// A message id: the severity in bits 31-30, the number in the low 16 bits.
// none (0) is no message: the "no failure" of the paths that return one.
enum class message_id : std::uint32_t { none = 0 };

// A message number as a failed statement returns it to its caller (0: the
// statement succeeded). Only number_of makes one from an id, and id_of is
// the only way back.
struct error_number {
  std::uint16_t value = 0;
  explicit constexpr operator bool() const { return value != 0; }
  friend constexpr bool operator==(error_number, error_number) = default;
};
inline constexpr error_number no_error{};

constexpr message_id make_id(severity s, std::uint16_t number) {
  return static_cast<message_id>((static_cast<std::uint32_t>(s) << 30) | number);
}
constexpr severity severity_of(message_id id) { return static_cast<severity>(static_cast<std::uint32_t>(id) >> 30); }
constexpr error_number number_of(message_id id) {
  return error_number{static_cast<std::uint16_t>(static_cast<std::uint32_t>(id) & 0xFFFFu)};
}
// The number as a diagnostic shows it.
constexpr int shown_number(message_id id) { return static_cast<std::int16_t>(number_of(id).value); }

struct message {
  message_id id;
  const char* text;
};

// The whole catalogue, one row a message in number order: besides the
// messages that the program can issue it holds six that it never issues:
// 257 and 259, about unformatted and direct-access units, which this program
// never connects, and the four of the floating-point trap counts, which
// nothing in this program enables. A row's id gives the message's number
// and its one severity; every text ends in CR LF.
namespace table {

constexpr message_id S(std::uint16_t number) { return make_id(sev_severe, number); }
constexpr message_id E(std::uint16_t number) { return make_id(sev_error, number); }
constexpr message_id I(std::uint16_t number) { return make_id(sev_info, number); }

inline constexpr message messages[] = {
    {S(9), "permission to access file denied, unit %d, file %s\r\n"},
    {S(10), "cannot overwrite existing file, unit %d, file %s\r\n"},
    {S(22), "input record too long, unit %d, file %s\r\n"},
    {S(24), "end-of-file during read, unit %d, file %s\r\n"},
    {S(28), "CLOSE error, unit %d, file %s\r\n"},
    {S(29), "file not found, unit %d, file %s\r\n"},
    {S(30), "open failure, unit %d, file %s\r\n"},
    {S(32), "invalid logical unit number, unit %d, file %s\r\n"},
    {S(38), "error during write, unit %d, file %s\r\n"},
    {S(39), "error during read, unit %d, file %s\r\n"},
    {S(40), "recursive I/O operation, unit %d, file %s\r\n"},
    {S(41), "insufficient virtual memory\r\n"},
    {S(42), "no such device, unit %d, file %s\r\n"},
    {S(43), "file name specification error, unit %d, file %s\r\n"},
    {S(47), "write to READONLY file, unit %d, file %s\r\n"},
    {S(60), "infinite format loop, unit %d, file %s\r\n"},
    {S(61), "format/variable-type mismatch, unit %d, file %s\r\n"},
    {E(63), "output conversion error, unit %d, file %s\r\n"},
    {S(64), "input conversion error, unit %d, file %s\r\n"},
    {E(65), "floating invalid\r\n"},
    {S(66), "output statement overflows record, unit %d, file %s\r\n"},
    {E(72), "floating overflow\r\n"},
    {E(73), "floating divide by zero\r\n"},
    {E(74), "floating underflow\r\n"},
    {S(140), "floating inexact\r\n"},
    {S(157), "Program Exception - access violation\r\n"},
    {S(158), "Program Exception - datatype misalignment\r\n"},
    {S(159), "Program Exception - breakpoint\r\n"},
    {S(160), "Program Exception - single step\r\n"},
    {S(161), "Program Exception - array bounds exceeded\r\n"},
    {S(162), "Program Exception - denormal floating-point operand\r\n"},
    {S(163), "Program Exception - floating stack check\r\n"},
    {S(164), "Program Exception - integer divide by zero\r\n"},
    {S(165), "Program Exception - integer overflow\r\n"},
    {S(166), "Program Exception - privileged instruction\r\n"},
    {S(167), "Program Exception - in page error\r\n"},
    {S(168), "Program Exception - illegal instruction\r\n"},
    {S(169), "Program Exception - noncontinuable exception\r\n"},
    {S(170), "Program Exception - stack overflow\r\n"},
    {S(171), "Program Exception - invalid disposition\r\n"},
    {S(172), "Program Exception - exception code = 0x%lx (%ld)\r\n"},
    {E(200), "program aborting due to %s event\r\n"},
    {S(201), "Pentium fdiv flaw detected, please update the processor\r\n"},
    // 257 and 259: never issued, no unit is unformatted or direct-access.
    {S(257), "formatted I/O to unit open for unformatted transfers, unit %d, file %s\r\n"},
    {S(259), "sequential-access I/O to unit open for direct access, unit %d, file %s\r\n"},
    // 297-300: never issued, no floating-point trap is enabled.
    {I(297), "%d floating invalid traps\r\n"},
    {I(298), "%d floating overflow traps\r\n"},
    {I(299), "%d floating divide-by-zero traps\r\n"},
    {I(300), "%d floating underflow traps\r\n"},
};

constexpr bool one_row_a_number_in_order() {
  for (std::size_t i = 1; i < std::size(messages); ++i)
    if (number_of(messages[i - 1].id).value >= number_of(messages[i].id).value) return false;
  return true;
}
static_assert(one_row_a_number_in_order(), "one severity a number, in number order");

// Not constexpr: a lookup that reaches it does not compile.
void no_message_of_this_number();

}  // namespace table

// The whole table.
std::span<const message> catalogue();

// The text of the message with this id, or nullptr when there is none.
const char* find_message(message_id id);
// The full id of a message number (with its one severity), or
// message_id::none when the catalogue has none.
message_id id_of(error_number number);

// The id of a message number as the catalogue holds it, at compile time: a
// number that the catalogue does not hold does not compile.
consteval message_id id_numbered(std::uint16_t number) {
  for (const message& m : table::messages)
    if (number_of(m.id).value == number) return m.id;
  table::no_message_of_this_number();
  return message_id::none;
}

// The messages that the program issues by name: those of the input/output
// statements, of start-up (no memory, the division check), of a console
// event, and the noncontinuable exception that the debug switch raises in
// place of a severe end. The other exception messages are reached by their
// system codes (runtime/lifecycle/processor_exceptions.h).
namespace msg {
inline constexpr message_id permission_denied = id_numbered(9);
inline constexpr message_id cannot_overwrite = id_numbered(10);
inline constexpr message_id record_too_long = id_numbered(22);
inline constexpr message_id end_of_file = id_numbered(24);
inline constexpr message_id close_error = id_numbered(28);
inline constexpr message_id file_not_found = id_numbered(29);
inline constexpr message_id open_failure = id_numbered(30);
inline constexpr message_id invalid_unit = id_numbered(32);
inline constexpr message_id write_error = id_numbered(38);
inline constexpr message_id read_error = id_numbered(39);
inline constexpr message_id recursive_io = id_numbered(40);
inline constexpr message_id no_memory = id_numbered(41);
inline constexpr message_id no_such_device = id_numbered(42);
inline constexpr message_id bad_file_name = id_numbered(43);
inline constexpr message_id write_read_only = id_numbered(47);
inline constexpr message_id infinite_format_loop = id_numbered(60);
inline constexpr message_id type_mismatch = id_numbered(61);
inline constexpr message_id output_conversion = id_numbered(63);
inline constexpr message_id input_conversion = id_numbered(64);
inline constexpr message_id record_overflow = id_numbered(66);
inline constexpr message_id noncontinuable = id_numbered(169);
inline constexpr message_id interrupt_event = id_numbered(200);
inline constexpr message_id faulty_division = id_numbered(201);
}  // namespace msg

}  // namespace runtime
