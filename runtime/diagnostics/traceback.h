// The traceback that follows the line of a severe diagnostic: the frames of
// the stack from the point of failure outward, in a short table (at most 20
// frames) or, with FOR_ENABLE_VERBOSE_STACK_TRACE, the saved processor
// context of a processor exception and a long block per frame.
// Formatting is separate from walking so that the layout can be checked.
#pragma once

#include <cstddef>
#include <span>

#include "platform/platform.h"

// The return address of the current function: where the walk starts so
// that the run-time's own frames stay out of the traceback.
#if defined(__GNUC__) || defined(__clang__)
#define RUNTIME_RETURN_ADDRESS() (__builtin_return_address(0))
#else
#define RUNTIME_RETURN_ADDRESS() (static_cast<void*>(nullptr))
#endif

namespace runtime {

inline constexpr int short_traceback_frames = 20;
// The long form walks as far as the platform lets it, up to this many
// frames; the room in the message buffer is the real limit.
inline constexpr int verbose_traceback_frames = 256;

struct traceback_options {
  bool verbose = false;      // FOR_ENABLE_VERBOSE_STACK_TRACE
  bool full_source = false;  // FOR_FULL_SRC_FILE_SPEC
};

// The file name and extension of a path (after the last '/' or '\').
const char* file_part(const char* path);

// Formats the traceback of the given frames into out, which has room bytes
// (the text is always NUL-terminated). The long form dumps the registers of
// the saved context first (none: the walk started at the current point).
// Returns the number of characters appended; a line, context dump or block
// that does not fit is left out with all after it.
std::size_t format_traceback(char* out, std::size_t room, const platform::frame* frames, int count,
                             const traceback_options& options,
                             std::span<const platform::context_register> registers = {});

// Walks the stack, drops the frames inside the run-time up to the one that
// holds `caller` (when it is found), and appends the traceback to out.
// Nothing is appended when the platform cannot walk the stack.
std::size_t append_traceback(char* out, std::size_t room, const void* caller);

}  // namespace runtime
