// Shared inside the Win32 backend: the processor context of the exception
// being handled, kept by the exception filter for the stack walk, and the
// early loading of the stack-walk library.
#pragma once

#include <windows.h>

namespace platform {

// From now until forget_exception_context, walk_stack starts at this context.
void keep_exception_context(const CONTEXT& context);
void forget_exception_context();

// Loads the stack-walk library ahead of need; the walk loads it itself when
// this was not done.
void prepare_stack_walk();

}  // namespace platform
