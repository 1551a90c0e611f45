// The message catalogue: every message the run-time can issue, as constant
// data. A message id holds the severity in bits 31-30 and the message number
// in the low 16 bits; each number has exactly one severity. Texts end in
// CR LF and may hold printf-style inserts filled from the caller's arguments.
#pragma once

#include <cstdint>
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

// The whole catalogue, in number order.
std::span<const message> catalogue();

// The text of the message with this id, or nullptr when there is none.
const char* find_message(message_id id);
// The full id of a message number (with its one severity), or
// message_id::none when the catalogue has none.
message_id id_of(error_number number);

// The messages that the program issues by name: those of the input/output
// statements, of start-up (no memory, the division check), of a console
// event, and the noncontinuable exception that the debug switch raises in
// place of a severe end. The other exception messages are reached by their
// system codes (runtime/processor_exceptions.h).
namespace msg {
inline constexpr message_id permission_denied = make_id(sev_severe, 9);
inline constexpr message_id cannot_overwrite = make_id(sev_severe, 10);
inline constexpr message_id record_too_long = make_id(sev_severe, 22);
inline constexpr message_id end_of_file = make_id(sev_severe, 24);
inline constexpr message_id close_error = make_id(sev_severe, 28);
inline constexpr message_id file_not_found = make_id(sev_severe, 29);
inline constexpr message_id open_failure = make_id(sev_severe, 30);
inline constexpr message_id invalid_unit = make_id(sev_severe, 32);
inline constexpr message_id write_error = make_id(sev_severe, 38);
inline constexpr message_id read_error = make_id(sev_severe, 39);
inline constexpr message_id recursive_io = make_id(sev_severe, 40);
inline constexpr message_id no_memory = make_id(sev_severe, 41);
inline constexpr message_id no_such_device = make_id(sev_severe, 42);
inline constexpr message_id bad_file_name = make_id(sev_severe, 43);
inline constexpr message_id write_read_only = make_id(sev_severe, 47);
inline constexpr message_id infinite_format_loop = make_id(sev_severe, 60);
inline constexpr message_id type_mismatch = make_id(sev_severe, 61);
inline constexpr message_id output_conversion = make_id(sev_error, 63);
inline constexpr message_id input_conversion = make_id(sev_severe, 64);
inline constexpr message_id record_overflow = make_id(sev_severe, 66);
inline constexpr message_id noncontinuable = make_id(sev_severe, 169);
inline constexpr message_id interrupt_event = make_id(sev_error, 200);
inline constexpr message_id faulty_division = make_id(sev_severe, 201);
}  // namespace msg

}  // namespace runtime
