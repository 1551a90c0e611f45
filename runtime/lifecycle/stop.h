// STOP: ends a normal run with the end-of-run work and exit status 0.
#pragma once

namespace runtime {

// STOP as the program makes it: without text or code, so no message.
// Does not return.
[[noreturn]] void stop_run();

}  // namespace runtime
