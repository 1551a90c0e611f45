// The diagnostic of a processor exception, made on the path that a fault
// takes: the faulting thread may hold any lock of the C library (inside the
// allocator, inside the loader), so this path allocates nothing, takes no
// lock of the system and writes into static storage, formatting with code
// of its own (only the long traceback, asked for by a switch, uses snprintf).
// Kept apart from the ordinary diagnostics, whose buffers come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"

namespace runtime {

// The line of the exception's message, with `low` (the low 16 bits of the
// exception code) as the inserts of the message that names an unknown code:
// the same text as the ordinary diagnostic line. Returns the number of
// characters in out (NUL-terminated; cut at size).
std::size_t compose_exception_line(message_id id, long low, char* out, std::size_t size);

// The line and, for a severe message, the short or long traceback (unless it
// is disabled or the platform declines the walk), composed into static
// storage and written where diagnostics go.
void write_exception_report(message_id id, long low);

}  // namespace runtime
