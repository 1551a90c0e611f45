// The diagnostic of a processor exception, made on the path that a fault
// takes: the faulting thread may hold any lock of the C library (inside the
// allocator, inside the loader), so this path allocates nothing, takes no
// lock of the system and formats with code of its own into static storage.
// Kept apart from the ordinary diagnostics, whose buffers come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// The line of the exception's message, with `low` (the low 16 bits of the
// exception code) as the inserts of the message that names an unknown code,
// and the short or long traceback unless it is disabled or the stack cannot
// be walked safely. Returns the number of characters in out (NUL-terminated).
std::size_t compose_exception_report(std::uint32_t id, long low, char* out, std::size_t size);

// Composes the report into static storage and writes it where diagnostics go.
void write_exception_report(std::uint32_t id, long low);

}  // namespace runtime
