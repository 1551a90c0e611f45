// Console control events: control-C (0), control-BREAK (1) and window close
// (2) abort the run with diagnostic 200, the end-of-run work and the event
// number as exit status; other events are declined.
#pragma once

namespace runtime {

// The event's name in diagnostic 200, or nullptr for an event that is
// declined.
const char* console_event_name(unsigned event);

// The console control handler. Returns false to decline; for the three
// abort events it does not return, unless this thread is already ending the
// run (the event then changes nothing).
bool console_control_handler(unsigned event);

// Acts on a console event that has come and that nothing has acted on yet:
// the run ends as that event. Asked at each pass of the I/O gate (the next
// statement after the event), at the release of a statement's unit and at
// STOP (an event during the last record), and before a severe failure is
// reported (an event received first is the ending). Returns when there is
// none, or when this thread is already ending the run.
void act_on_received_event();

}  // namespace runtime
