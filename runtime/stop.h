// STOP: ends a normal run with the end-of-run work and exit status 0.
#pragma once

#include <cstddef>

namespace runtime {

// STOP without a code; text of length 0 writes no message. Does not return.
[[noreturn]] void stop_run(const char* text, std::size_t length);

}  // namespace runtime
