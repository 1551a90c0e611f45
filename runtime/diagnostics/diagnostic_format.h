// The text of a diagnostic, without any effect: the catalogue text with its
// inserts, the line "prefix (number): text", and the text-stream form in
// which the error stream and the log file receive it. Kept apart from the
// writing and the ending of the process so that every byte can be checked.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "runtime/diagnostics/catalogue.h"
#include "runtime/diagnostics/fixed_text.h"

namespace runtime {

// The work areas of one diagnostic: the catalogue text is copied into the
// first, the text with its inserts filled goes into the second. Longer
// results are cut at the area's end.
inline constexpr std::size_t text_area_size = 393;
inline constexpr std::size_t filled_area_size = 396;

// The text for an id that the catalogue does not hold (line feed only).
inline constexpr const char message_not_found[] = "Message not found\n";

// "forrtl", "forrtl: info", "forrtl: error" or "forrtl: severe".
const char* prefix_word(message_id id);

// The catalogue text of id with `count` inserts taken from ap by printf
// rules; with count 0 the text is used as it stands, percent signs included.
void fill_message_text(char (&filled)[filled_area_size], message_id id, int count, std::va_list ap);

// The head "prefix (number): " of every diagnostic line: the ordinary ones
// and the fault path's, which composes it without stdio.
void put_line_head(fixed_text& t, message_id id);

// Composes "prefix (number): text" into out (NUL-terminated, cut at size;
// size 0 writes nothing). Returns the length of the whole line, as snprintf
// does.
int compose_line(char* out, std::size_t size, message_id id, const char* filled);

// The system-text line: "forrtl: " and the system's own text for a code,
// which brings its own line end; system_text is nullptr when the system has
// none, and the fallback then names the code in decimal without a line end,
// so that the diagnostic after it continues on the same line.
int compose_system_text_line(char* out, std::size_t size, std::uint32_t code, const char* system_text);

// The error stream and the log file are text streams: every line feed goes
// out as CR LF, so a text that already ends in CR LF arrives as CR CR LF.
// out must hold 2 * n bytes; returns the number of bytes written to it.
std::size_t to_text_stream(const char* in, std::size_t n, char* out);

}  // namespace runtime
