// What users of a POSIX system expect of a command-line program's usage:
// "--help" is the only way to ask for it (a "/?" would be a file name), and
// the manual is read with man, or from the sources.
#include "platform/platform.h"

namespace platform {

const char* native_help_request() { return nullptr; }

const char* manual_location_line() {
  return "Manual: man relerr (in the sources: man ./relerr.1), and README.md.\n";
}

}  // namespace platform
