// Console control events: control-C (0), control-BREAK (1) and window close
// (2) abort the run with diagnostic 200, the end-of-run work and the event
// number as exit status; other events are declined.
#pragma once

namespace runtime {

// The event's name in diagnostic 200, or nullptr for an event that is
// declined.
const char* console_event_name(unsigned event);

// The console control handler; runs on a thread of its own. Returns false
// to decline; for the three abort events it does not return.
bool console_control_handler(unsigned event);

}  // namespace runtime
