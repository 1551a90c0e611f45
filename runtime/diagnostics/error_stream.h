// Where diagnostics go: the process's error stream (reopened once on the
// file named by FORT0), the optional copy in FOR_DIAGNOSTIC_LOG_FILE, and
// FOR_DISABLE_DIAGNOSTIC_DISPLAY. Both the error stream and the log file are
// text streams, written through the line-feed translation.
#pragma once

#include <cstddef>

namespace runtime {

// Decides the FORT0 redirection, once per process, at the first diagnostic
// or system-text line; later calls do nothing.
void prepare_error_stream();

// Writes text to the error stream as one piece, with LF going out as CR LF.
void write_error_stream(const char* text, std::size_t n);

// Writes a diagnostic's buffer: a copy to the log file, then the error
// stream unless display is disabled.
void write_diagnostic_buffer(const char* text, std::size_t n);

// The same without allocating anything (the fault path): the translation
// goes through a small area on the stack, piece by piece.
void write_diagnostic_buffer_unallocated(const char* text, std::size_t n);

}  // namespace runtime
