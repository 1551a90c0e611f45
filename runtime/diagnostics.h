// Issuing a diagnostic: the catalogue text with its inserts, composed as one
// line behind its severity word, the traceback after a severe one, where the
// text goes (error stream, FORT0, the diagnostic log file), and the end of
// the process for a severe one. Also the system-text line that gives the
// operating system's own words for a saved system error code.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace runtime {

// Issues the message with the given id. `count` insert arguments follow, as
// printf takes them for the text's own inserts (int for %d, const char* for
// %s); with count 0 the text is used unchanged, percent signs included.
// Returns only for severities none, info and error.
void issue_diagnostic(std::uint32_t id, int count, ...);

// Writes "forrtl: " and the system's text for the code to the error stream.
void write_system_text_line(platform::sys_error code);

}  // namespace runtime
