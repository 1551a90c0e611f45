// The truth test of the environment switches. A value is true when its first
// character is T, t, Y or y, or when it is a non-empty run of decimal digits
// that is not zero in value ("01" is true, "00" is not). Anything else, a
// sign or a blank before the digits included, is false, and so is a
// variable that is not set.
#include "runtime/env_switch.h"

#include <cstdlib>

namespace runtime {

bool switch_value_is_true(const char* value) {
  if (value == nullptr || *value == '\0') return false;
  switch (*value) {
    case 'T': case 't': case 'Y': case 'y':
      return true;
    default:
      break;
  }
  bool nonzero = false;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (*p != '0') nonzero = true;
  }
  return nonzero;
}

const char* env_value(env_var v) { return std::getenv(env_name(v)); }

bool switch_is_true(env_var v) { return switch_value_is_true(env_value(v)); }

bool severe_end_aborts() {
  return switch_is_true(env_var::severe_end_aborts) || switch_is_true(env_var::severe_end_aborts_too);
}

}  // namespace runtime
