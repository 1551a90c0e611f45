// Environment switches: a variable is true when it exists and its value
// starts with T, t, Y or y, or consists of decimal digits only and is not
// zero; everything else (empty, a sign or blank before the digits, any other
// text, a missing variable) is false.
#pragma once

#include "runtime/env_names.h"

namespace runtime {

// The variable's value, or nullptr when it is not set.
const char* env_value(env_var v);
bool switch_is_true(env_var v);
// The rule itself, on a value (nullptr: the variable is not set).
bool switch_value_is_true(const char* value);

// Whether a severe end aborts the process: either of its two switches.
bool severe_end_aborts();

}  // namespace runtime
