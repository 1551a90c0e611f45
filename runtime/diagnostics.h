// Issuing a diagnostic: the catalogue text with its inserts, composed as one
// line behind its severity word, the traceback after a severe one, where the
// text goes (error stream, FORT0, the diagnostic log file), and the end of
// the process for a severe one. Also the system-text line that gives the
// operating system's own words for a saved system error code.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "runtime/catalogue.h"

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

// Writes "forrtl: " and the system's text for the code to the error stream.
void write_system_text_line(platform::sys_error code);

}  // namespace runtime
