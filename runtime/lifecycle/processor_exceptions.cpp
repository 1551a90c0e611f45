// The exception table and the handler behind the entry exception filter.
// Exceptions are named by their system codes; the low 16 bits pick the
// message. In this program every floating-point exception is masked, so the
// floating-point rows are never reached, and no handler of the program's own
// stands on the signals, so no exception is passed on for that reason.
//
// The handler runs on the faulting thread at the fault, which may have
// struck inside the allocator or the loader with their locks held: it
// claims the end of the run (or waits while another thread ends it), writes
// the report made without the heap, and ends the process at once with the
// message id. The units are left to the system, which closes them as the
// process goes; every record has been written to its file when completed.
#include "runtime/lifecycle/processor_exceptions.h"

#include "platform/exception_codes.h"
#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"
#include "runtime/env_switch.h"
#include "runtime/lifecycle/exit_handler.h"
#include "runtime/diagnostics/fault_report.h"
#include "runtime/lifecycle/startup.h"

namespace runtime {
namespace {

struct exception_kind {
  std::uint32_t code;
  message_id id;
};

namespace codes = platform::exception_code;

constexpr exception_kind exception_kinds[] = {
    {codes::access_violation, id_numbered(157)},
    {codes::datatype_misalignment, id_numbered(158)},
    {codes::breakpoint, id_numbered(159)},
    {codes::single_step, id_numbered(160)},
    {codes::array_bounds_exceeded, id_numbered(161)},
    {codes::float_denormal_operand, id_numbered(162)},
    {codes::float_stack_check, id_numbered(163)},
    {codes::integer_divide_by_zero, id_numbered(164)},
    {codes::integer_overflow, id_numbered(165)},
    {codes::privileged_instruction, id_numbered(166)},
    {codes::in_page_error, id_numbered(167)},
    {codes::illegal_instruction, id_numbered(168)},
    {codes::noncontinuable_exception, id_numbered(169)},
    {codes::stack_overflow, id_numbered(170)},
    {codes::invalid_disposition, id_numbered(171)},
    {codes::float_inexact_result, id_numbered(140)},
    {codes::float_divide_by_zero, id_numbered(73)},
    {codes::float_invalid_operation, id_numbered(65)},
    {codes::float_overflow, id_numbered(72)},
    {codes::float_underflow, id_numbered(74)},
};

constexpr message_id other_exception = id_numbered(172);

}  // namespace

message_id exception_message(std::uint32_t code) {
  for (const exception_kind& k : exception_kinds)
    if ((k.code & 0xFFFFu) == (code & 0xFFFFu)) return k.id;
  return other_exception;
}

bool processor_exception_handler(std::uint32_t code) {
  if (switch_is_true(env_var::ignore_exceptions)) return false;
  const message_id id = exception_message(code);
  take_the_end(end_kind::failure);
  const bool severe = severity_of(id) == sev_severe;
  if (severe && id != msg::noncontinuable && switch_is_true(env_var::generate_debug_exception) &&
      traceback_context_ready())
    platform::raise_noncontinuable(platform::exception_code::noncontinuable_exception);
  write_exception_report(id, static_cast<long>(code & 0xFFFFu));
  if (!severe) platform::exit_now(normal_exit_status);
  if (switch_is_true(env_var::debugger_present)) platform::debug_break();
  if (severe_end_aborts())
    platform::abort_process();
  platform::exit_now(static_cast<std::uint32_t>(id));
}

}  // namespace runtime
