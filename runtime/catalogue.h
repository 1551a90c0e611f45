// The message catalogue: every message the run-time can issue, as constant
// data. A message id holds the severity in bits 31-30 and the message number
// in the low 16 bits; each number has exactly one severity. Texts end in
// CR LF and may hold printf-style inserts filled from the caller's arguments.
#pragma once

#include <cstdint>
#include <span>

namespace runtime {

enum severity : std::uint32_t { sev_none = 0, sev_info = 1, sev_error = 2, sev_severe = 3 };

constexpr std::uint32_t make_id(severity s, std::uint16_t number) {
  return (static_cast<std::uint32_t>(s) << 30) | number;
}
constexpr severity severity_of(std::uint32_t id) { return static_cast<severity>(id >> 30); }
constexpr int number_of(std::uint32_t id) { return static_cast<std::int16_t>(id & 0xFFFFu); }

struct message {
  std::uint32_t id;
  const char* text;
};

// The whole catalogue, in number order.
std::span<const message> catalogue();

// The text of the message with this id, or nullptr when there is none.
const char* find_message(std::uint32_t id);
// The full id of a message number (with its one severity), or 0 when none.
std::uint32_t id_of(int number);

// The messages that the program issues by name: those of the input/output
// statements, of start-up (no memory, the division check), of a console
// event, and the noncontinuable exception that the debug switch raises in
// place of a severe end. The other exception messages are reached by their
// system codes (runtime/processor_exceptions.h).
namespace msg {
inline constexpr std::uint32_t permission_denied = make_id(sev_severe, 9);
inline constexpr std::uint32_t cannot_overwrite = make_id(sev_severe, 10);
inline constexpr std::uint32_t record_too_long = make_id(sev_severe, 22);
inline constexpr std::uint32_t end_of_file = make_id(sev_severe, 24);
inline constexpr std::uint32_t close_error = make_id(sev_severe, 28);
inline constexpr std::uint32_t file_not_found = make_id(sev_severe, 29);
inline constexpr std::uint32_t open_failure = make_id(sev_severe, 30);
inline constexpr std::uint32_t invalid_unit = make_id(sev_severe, 32);
inline constexpr std::uint32_t write_error = make_id(sev_severe, 38);
inline constexpr std::uint32_t read_error = make_id(sev_severe, 39);
inline constexpr std::uint32_t recursive_io = make_id(sev_severe, 40);
inline constexpr std::uint32_t no_memory = make_id(sev_severe, 41);
inline constexpr std::uint32_t no_such_device = make_id(sev_severe, 42);
inline constexpr std::uint32_t bad_file_name = make_id(sev_severe, 43);
inline constexpr std::uint32_t write_read_only = make_id(sev_severe, 47);
inline constexpr std::uint32_t infinite_format_loop = make_id(sev_severe, 60);
inline constexpr std::uint32_t type_mismatch = make_id(sev_severe, 61);
inline constexpr std::uint32_t output_conversion = make_id(sev_error, 63);
inline constexpr std::uint32_t input_conversion = make_id(sev_severe, 64);
inline constexpr std::uint32_t record_overflow = make_id(sev_severe, 66);
inline constexpr std::uint32_t noncontinuable = make_id(sev_severe, 169);
inline constexpr std::uint32_t interrupt_event = make_id(sev_error, 200);
inline constexpr std::uint32_t faulty_division = make_id(sev_severe, 201);
}  // namespace msg

}  // namespace runtime
