// The environment variables that the program reads: the one list of their
// names, for every room that reads one. The names are the program's
// interface; code names a variable by its entry here.
#pragma once

#include <cstddef>
#include <iterator>

namespace runtime {

enum class env_var {
  console_input_file,          // a file in place of the console input unit
  console_output_file,         // a file in place of the console output unit
  error_stream_file,           // a file in place of the error stream
  diagnostic_log_file,         // a file that receives a copy of every diagnostic
  disable_diagnostic_display,  // no diagnostic on the error stream
  disable_stack_trace,         // no traceback after a severe diagnostic
  enable_verbose_stack_trace,  // the long traceback
  full_source_file_spec,       // source names with their directories
  generate_debug_exception,    // a noncontinuable exception in place of the severe end
  severe_end_aborts,           // a severe end aborts the process
  severe_end_aborts_too,       // the same, under a second name
  no_error_dialogs,            // the system shows no error dialog boxes
  run_flawed_divider,          // a failed division check is ignored
  ignore_exceptions,           // processor exceptions go to the system
  debugger_present,            // a severe end breaks into the debugger
  show_where,                  // a line after a failure of record input: where it was
  check_columns,               // report table fields that look shifted or cut
};

inline constexpr const char* env_var_names[] = {
    "FOR_ACCEPT",
    "FOR_TYPE",
    "FORT0",
    "FOR_DIAGNOSTIC_LOG_FILE",
    "FOR_DISABLE_DIAGNOSTIC_DISPLAY",
    "FOR_DISABLE_STACK_TRACE",
    "FOR_ENABLE_VERBOSE_STACK_TRACE",
    "FOR_FULL_SRC_FILE_SPEC",
    "FOR_GENERATE_DEBUG_EXCEPTION",
    "plim_dump_flag",
    "quorvel_dump_flag",
    "FOR_NOERROR_DIALOGS",
    "FOR_RUN_FLAWED_PENTIUM",
    "FOR_IGNORE_EXCEPTIONS",
    "FOR__IS_DEBUGGER_PRESENT",
    "RELERR_SHOW_WHERE",
    "RELERR_CHECK_COLUMNS",
};
static_assert(std::size(env_var_names) == static_cast<std::size_t>(env_var::check_columns) + 1,
              "one name per variable");

constexpr const char* env_name(env_var v) { return env_var_names[static_cast<std::size_t>(v)]; }

}  // namespace runtime
