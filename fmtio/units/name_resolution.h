// Name resolution: the rules that turn the name given for a unit into the
// name stored in its connection and tell whether a system open follows: the
// console units' environment variables and standard handles, the typed name
// trimmed and tested against the device names, an ordinary name made
// absolute, and the device names that stand for another before the open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmtio/units/unit.h"

namespace fmtio {

struct resolved_name {
  bool open_needed;  // false: a standard handle is already in place
  bool device;       // the name is a device name, opened as the platform has it
};

// Resolves the name of n bytes at `file` (nullptr: no name given) into the
// unit's record, its device kind and, for a standard handle, its handle. The
// name is stored before anything is opened, so that every diagnostic shows
// it. Returns 0 or an error id.
message_id resolve_file_name(connection* c, const char* file, std::size_t n, resolved_name* r);

}  // namespace fmtio
