// The catalogue itself: one constant table of (id, text), in number order,
// searched linearly. Besides the messages that the program can issue it
// holds six that it never issues: 257 and 259, about unformatted and
// direct-access units, which this program never connects, and the four of
// the floating-point trap counts, which nothing in this program enables.
// A number has exactly one severity; every text ends in CR LF.
#include "runtime/catalogue.h"

namespace runtime {
namespace {

constexpr message_id S(std::uint16_t number) { return make_id(sev_severe, number); }
constexpr message_id E(std::uint16_t number) { return make_id(sev_error, number); }
constexpr message_id I(std::uint16_t number) { return make_id(sev_info, number); }

constexpr message messages[] = {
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

}  // namespace

std::span<const message> catalogue() { return messages; }

const char* find_message(message_id id) {
  for (const message& m : messages)
    if (m.id == id) return m.text;
  return nullptr;
}

message_id id_of(error_number number) {
  for (const message& m : messages)
    if (number_of(m.id) == number) return m.id;
  return message_id::none;
}

}  // namespace runtime
