// What Windows users expect of a command-line program's usage: "/?" asks
// for it as "--help" does, and the manual is installed as files beside the
// program's bin folder, since the system has no manual reader of its own.
#include "platform/platform.h"

namespace platform {

const char* native_help_request() { return "/?"; }

const char* manual_location_line() {
  return "Manual: share\\man\\man1\\relerr.1 and share\\doc\\relerr\\README.md beside bin\\.\n";
}

}  // namespace platform
