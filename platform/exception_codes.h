// The system exception codes of the processor exceptions, named once: the
// POSIX backend gives a fault signal the code of the Windows exception it
// corresponds to, and the run-time picks each exception's message by its
// code. The values are the system's own; a handler also meets codes that
// are not named here, so a code stays a plain 32-bit number.
#pragma once

#include <cstdint>

namespace platform::exception_code {

inline constexpr std::uint32_t access_violation = 0xC0000005u;
inline constexpr std::uint32_t datatype_misalignment = 0x80000002u;
inline constexpr std::uint32_t breakpoint = 0x80000003u;
inline constexpr std::uint32_t single_step = 0x80000004u;
inline constexpr std::uint32_t array_bounds_exceeded = 0xC000008Cu;
inline constexpr std::uint32_t float_denormal_operand = 0xC000008Du;
inline constexpr std::uint32_t float_divide_by_zero = 0xC000008Eu;
inline constexpr std::uint32_t float_inexact_result = 0xC000008Fu;
inline constexpr std::uint32_t float_invalid_operation = 0xC0000090u;
inline constexpr std::uint32_t float_overflow = 0xC0000091u;
inline constexpr std::uint32_t float_stack_check = 0xC0000092u;
inline constexpr std::uint32_t float_underflow = 0xC0000093u;
inline constexpr std::uint32_t integer_divide_by_zero = 0xC0000094u;
inline constexpr std::uint32_t integer_overflow = 0xC0000095u;
inline constexpr std::uint32_t privileged_instruction = 0xC0000096u;
inline constexpr std::uint32_t in_page_error = 0xC0000006u;
inline constexpr std::uint32_t illegal_instruction = 0xC000001Du;
inline constexpr std::uint32_t noncontinuable_exception = 0xC0000025u;
inline constexpr std::uint32_t invalid_disposition = 0xC0000026u;
inline constexpr std::uint32_t stack_overflow = 0xC00000FDu;

// The severity bits of an error code: a signal without a code of its own
// becomes this with the signal number in the low bits.
inline constexpr std::uint32_t error_severity = 0xC0000000u;

}  // namespace platform::exception_code
