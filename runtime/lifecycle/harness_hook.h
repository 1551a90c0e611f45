// For in-process test harnesses only (the fuzz targets): a way to regain
// control where a severe diagnostic would end the process. The program
// itself never sets the hook; with no hook set the severe path is unchanged.
#pragma once

#include "runtime/diagnostics/catalogue.h"

namespace runtime {

// Called with the message id after a severe diagnostic has been written and
// before the end-of-run work; a harness's hook throws to unwind back into
// the harness. The hook must not return; if it does, the process ends as
// usual.
using severe_hook = void (*)(message_id id);

// Sets the hook (nullptr: none) and returns the previous one.
severe_hook set_severe_hook_for_harness(severe_hook hook);

}  // namespace runtime
