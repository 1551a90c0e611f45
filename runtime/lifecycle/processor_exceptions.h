// Processor exceptions raised while the main sequence runs: the table that
// maps a system exception code to its catalogue message, and the handler
// that the entry exception filter calls.
#pragma once

#include <cstdint>

#include "runtime/diagnostics/catalogue.h"

namespace runtime {

// The message id for an exception code, chosen by the code's low 16 bits;
// message 172 (with the code as its inserts) for a code not in the table.
message_id exception_message(std::uint32_t code);

// The handler of the entry exception filter; safe at a fault (nothing from
// the heap, no lock of the system). Declines (returns false) when
// FOR_IGNORE_EXCEPTIONS is true; otherwise writes the diagnostic and ends
// the process at once: a severe one with its id, one of severity error with
// status 0.
bool processor_exception_handler(std::uint32_t code);

}  // namespace runtime
