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
#include "runtime/processor_exceptions.h"

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/env_switch.h"
#include "runtime/exit_handler.h"
#include "runtime/fault_report.h"
#include "runtime/startup.h"

namespace runtime {
namespace {

struct exception_kind {
  std::uint32_t code;
  std::uint32_t id;
};

constexpr exception_kind exception_kinds[] = {
    {0xC0000005u, make_id(sev_severe, 157)},  // access violation
    {0x80000002u, make_id(sev_severe, 158)},  // datatype misalignment
    {0x80000003u, make_id(sev_severe, 159)},  // breakpoint
    {0x80000004u, make_id(sev_severe, 160)},  // single step
    {0xC000008Cu, make_id(sev_severe, 161)},  // array bounds exceeded
    {0xC000008Du, make_id(sev_severe, 162)},  // floating denormal operand
    {0xC0000092u, make_id(sev_severe, 163)},  // floating stack check
    {0xC0000094u, make_id(sev_severe, 164)},  // integer divide by zero
    {0xC0000095u, make_id(sev_severe, 165)},  // integer overflow
    {0xC0000096u, make_id(sev_severe, 166)},  // privileged instruction
    {0xC0000006u, make_id(sev_severe, 167)},  // in-page error
    {0xC000001Du, make_id(sev_severe, 168)},  // illegal instruction
    {0xC0000025u, make_id(sev_severe, 169)},  // noncontinuable exception
    {0xC00000FDu, make_id(sev_severe, 170)},  // stack overflow
    {0xC0000026u, make_id(sev_severe, 171)},  // invalid disposition
    {0xC000008Fu, make_id(sev_severe, 140)},  // floating inexact result
    {0xC000008Eu, make_id(sev_error, 73)},    // floating divide by zero
    {0xC0000090u, make_id(sev_error, 65)},    // floating invalid operation
    {0xC0000091u, make_id(sev_error, 72)},    // floating overflow
    {0xC0000093u, make_id(sev_error, 74)},    // floating underflow
};

constexpr std::uint32_t other_exception = make_id(sev_severe, 172);
// The code of the noncontinuable exception that FOR_GENERATE_DEBUG_EXCEPTION
// raises in place of a severe diagnostic.
constexpr std::uint32_t noncontinuable_code = 0xC0000025u;

}  // namespace

std::uint32_t exception_message(std::uint32_t code) {
  for (const exception_kind& k : exception_kinds)
    if ((k.code & 0xFFFFu) == (code & 0xFFFFu)) return k.id;
  return other_exception;
}

bool processor_exception_handler(std::uint32_t code) {
  if (switch_is_true(env_var::ignore_exceptions)) return false;
  const std::uint32_t id = exception_message(code);
  if (!claim_the_end()) wait_for_the_end();
  const bool severe = severity_of(id) == sev_severe;
  if (severe && id != msg::noncontinuable && switch_is_true(env_var::generate_debug_exception) &&
      traceback_context_ready())
    platform::raise_noncontinuable(noncontinuable_code);
  write_exception_report(id, static_cast<long>(code & 0xFFFFu));
  if (!severe) platform::exit_now(normal_exit_status);
  if (switch_is_true(env_var::debugger_present)) platform::debug_break();
  if (severe_end_aborts())
    platform::abort_process();
  platform::exit_now(id);
}

}  // namespace runtime
