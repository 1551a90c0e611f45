// Issuing a diagnostic: the catalogue text with its inserts, composed as one
// line behind its severity word, the traceback after a severe one, where the
// text goes (error stream, FORT0, the diagnostic log file), and the end of
// the process for a severe one. Also the system-text line that gives the
// operating system's own words for a saved system error code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "runtime/diagnostics/catalogue.h"

namespace runtime {

// Issues the message with the given id. `count` insert arguments follow, as
// printf takes them for the text's own inserts (int for %d, const char* for
// %s); with count 0 the text is used unchanged, percent signs included.
// Returns only for severities none, info and error.
void issue_diagnostic(message_id id, int count, ...);

// Before anything of a failure with the given id is written (its system-text
// line, its diagnostic): whether it is to be reported. A severe failure is
// not when a console event came first (the run ends here as that event),
// when another thread ends the run (this one waits for the end), or when
// this thread is already ending the run by a failure (a close in the
// end-of-run work: the first failure's line and status stand, and false is
// returned). Other severities are always reported.
bool failure_is_reported(message_id id);

// Gives the next diagnostic of this thread one more line, right after its
// own line and before a traceback: what the failing room knows of where the
// failure happened. The text is one line without its line end (cut at
// attached_line_size - 2 bytes); it is dropped after that diagnostic, and a
// diagnostic without room for a traceback goes without it too.
inline constexpr std::size_t attached_line_size = 512;
void attach_line_to_next_diagnostic(const char* text, std::size_t n);

// Writes "forrtl: " and the system's text for the code to the error stream.
void write_system_text_line(platform::sys_error code);

}  // namespace runtime
