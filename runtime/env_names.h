// The environment variables that the program reads: the one table of them,
// for every room that reads one and for the usage that names them. Each row
// holds the variable, its name and, for a variable with a value to give,
// the value and what it does as the usage shows them. The names are the
// program's interface; code names a variable by its entry here.
#pragma once

#include <cstddef>
#include <iterator>

namespace runtime {

// In the order of the table below, which is the order of the usage.
enum class env_var {
  console_input_file,
  console_output_file,
  error_stream_file,
  diagnostic_log_file,
  disable_diagnostic_display,
  disable_stack_trace,
  enable_verbose_stack_trace,
  full_source_file_spec,
  generate_debug_exception,
  no_error_dialogs,
  run_flawed_divider,
  ignore_exceptions,
  debugger_present,
  severe_end_aborts,
  severe_end_aborts_too,
  show_where,
  check_columns,
};

struct env_variable {
  env_var var;
  const char* name;
  const char* value;  // the value the usage shows, nullptr for a plain switch
  const char* usage;  // what it does, lines separated by '\n'; nullptr for a plain switch
};

inline constexpr env_variable env_variables[] = {
    {env_var::console_input_file, "FOR_ACCEPT", "FILE", "read the two names from FILE"},
    {env_var::console_output_file, "FOR_TYPE", "FILE", "write the prompts to FILE"},
    {env_var::error_stream_file, "FORT0", "FILE", "append the error stream to FILE"},
    {env_var::diagnostic_log_file, "FOR_DIAGNOSTIC_LOG_FILE", "FILE",
     "also append each diagnostic to FILE"},
    // No diagnostic on the error stream.
    {env_var::disable_diagnostic_display, "FOR_DISABLE_DIAGNOSTIC_DISPLAY", nullptr, nullptr},
    {env_var::disable_stack_trace, "FOR_DISABLE_STACK_TRACE", "1", "no traceback after a diagnostic"},
    // The long traceback.
    {env_var::enable_verbose_stack_trace, "FOR_ENABLE_VERBOSE_STACK_TRACE", nullptr, nullptr},
    // Source names with their directories.
    {env_var::full_source_file_spec, "FOR_FULL_SRC_FILE_SPEC", nullptr, nullptr},
    // A noncontinuable exception in place of the severe end.
    {env_var::generate_debug_exception, "FOR_GENERATE_DEBUG_EXCEPTION", nullptr, nullptr},
    // The system shows no error dialog boxes.
    {env_var::no_error_dialogs, "FOR_NOERROR_DIALOGS", nullptr, nullptr},
    // A failed division check is ignored.
    {env_var::run_flawed_divider, "FOR_RUN_FLAWED_PENTIUM", nullptr, nullptr},
    // Processor exceptions go to the system.
    {env_var::ignore_exceptions, "FOR_IGNORE_EXCEPTIONS", nullptr, nullptr},
    // A severe end breaks into the debugger.
    {env_var::debugger_present, "FOR__IS_DEBUGGER_PRESENT", nullptr, nullptr},
    // A severe end aborts the process, under either name.
    {env_var::severe_end_aborts, "plim_dump_flag", nullptr, nullptr},
    {env_var::severe_end_aborts_too, "quorvel_dump_flag", nullptr, nullptr},
    {env_var::show_where, "RELERR_SHOW_WHERE", "1",
     "after a failure reading a record, one more\n"
     "line \"relerr: where: ...\": the line number,\n"
     "the field's columns and text as read, or\n"
     "where the file ended and the lines missing\n"
     "(unset: on when the error stream is a\n"
     "terminal; 0 turns it off there)"},
    {env_var::check_columns, "RELERR_CHECK_COLUMNS", "1",
     "after a run that succeeded, report each\n"
     "table field that looks shifted or cut, and\n"
     "end with status 99 if any"},
};

// Row i is the variable i, and every variable has its row (check_columns,
// the enum's last, closes the count).
constexpr bool env_table_in_enum_order() {
  for (std::size_t i = 0; i < std::size(env_variables); ++i)
    if (env_variables[i].var != static_cast<env_var>(i)) return false;
  return std::size(env_variables) == static_cast<std::size_t>(env_var::check_columns) + 1;
}
static_assert(env_table_in_enum_order(), "one row per variable, in the enum's order");

constexpr const env_variable& env_row(env_var v) { return env_variables[static_cast<std::size_t>(v)]; }
constexpr const char* env_name(env_var v) { return env_row(v).name; }

}  // namespace runtime
