// The command-line requests: "--help" (and "/?" on Windows, where that is
// the usual way to ask) writes a short usage, "--version" the version. Only
// the first argument is looked at; anything else leaves the dialogue as it
// is, so that scripts which passed arguments to the program before still
// get the prompts.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/platform.h"
#include "runtime/env_names.h"

namespace app {
namespace {

constexpr char usage_text[] =
    "Usage: relerr [--help | --version]\n"
    "\n"
    "relerr computes the relative errors of a cross-section table. It asks for\n"
    "two file names, one line each on standard input; a name is the first 80\n"
    "characters of its line, so name files relative to the working directory.\n"
    "  THE INPUT FILE NAME   the data file: the count in columns 56-66 of line 2,\n"
    "                        then two tables of 11-column fields\n"
    "  THE OUTPUT FILE NAME  the table written: energy, cross section, absolute\n"
    "                        error and relative error in per cent\n"
    "Other arguments are ignored. A run ends with status 0; a failure ends with\n"
    "a diagnostic line on the error stream, followed by a traceback (none with\n"
    "FOR_DISABLE_STACK_TRACE=1), and the diagnostic's number as status (its\n"
    "message id on Windows).\n"
    "\n"
    "Environment (all optional):\n";

// The environment part of the usage, with the variables' names from the one
// list: those with a value to give, one a line (a longer description goes on
// under its first line), then the other switches, filled into lines that fit
// the usage's width.
struct described_variable {
  runtime::env_var var;
  const char* value;
  const char* what;  // lines separated by '\n'
};
constexpr described_variable described_variables[] = {
    {runtime::env_var::console_input_file, "FILE", "read the two names from FILE"},
    {runtime::env_var::console_output_file, "FILE", "write the prompts to FILE"},
    {runtime::env_var::error_stream_file, "FILE", "append the error stream to FILE"},
    {runtime::env_var::diagnostic_log_file, "FILE", "also append each diagnostic to FILE"},
    {runtime::env_var::disable_stack_trace, "1", "no traceback after a diagnostic"},
    {runtime::env_var::show_where, "1",
     "after a failure reading a record, one more\n"
     "line \"relerr: where: ...\": the line number,\n"
     "the field's columns and text as read, or\n"
     "where the file ended and the lines missing\n"
     "(unset: on when the error stream is a\n"
     "terminal; 0 turns it off there)"},
    {runtime::env_var::check_columns, "1",
     "after a run that succeeded, report each\n"
     "table field that looks shifted or cut, and\n"
     "end with status 99 if any"},
};
constexpr runtime::env_var other_switches[] = {
    runtime::env_var::disable_diagnostic_display, runtime::env_var::enable_verbose_stack_trace,
    runtime::env_var::full_source_file_spec,      runtime::env_var::generate_debug_exception,
    runtime::env_var::no_error_dialogs,           runtime::env_var::run_flawed_divider,
    runtime::env_var::ignore_exceptions,          runtime::env_var::debugger_present,
    runtime::env_var::severe_end_aborts,          runtime::env_var::severe_end_aborts_too,
};
static_assert(std::size(described_variables) + std::size(other_switches) == std::size(runtime::env_var_names),
              "the usage names every variable");
constexpr int described_name_width = 30;
constexpr std::size_t usage_width = 79;
constexpr char switches_end[] = ": switches, see the manual";

void write_environment_part() {
  for (const described_variable& d : described_variables) {
    char name[64];
    std::snprintf(name, sizeof name, "%s=%s", runtime::env_name(d.var), d.value);
    std::printf("  %-*s", described_name_width, name);
    for (const char* c = d.what; *c; ++c) {
      if (*c == '\n') std::printf("\n  %*s", described_name_width, "");
      else std::fputc(*c, stdout);
    }
    std::fputs("\n", stdout);
  }
  std::size_t column = 0;
  for (std::size_t i = 0; i < std::size(other_switches); ++i) {
    const bool last = i + 1 == std::size(other_switches);
    const char* name = runtime::env_name(other_switches[i]);
    const char* after = last ? switches_end : ",";
    const std::size_t width = std::strlen(name) + std::strlen(after);
    if (column > 0 && column + 1 + width > usage_width) {
      std::fputs("\n", stdout);
      column = 0;
    }
    std::fputs(column == 0 ? "  " : " ", stdout);
    std::printf("%s%s", name, after);
    column += (column == 0 ? 2 : 1) + width;
  }
  std::fputs("\n\n", stdout);
}

constexpr char version_text[] = "relerr " RELERR_VERSION "\n";

bool is(const char* arg, const char* word) { return std::strcmp(arg, word) == 0; }

}  // namespace

bool answer_command_line(int argc, const char* const* argv) {
  if (argc < 2 || !argv[1]) return false;
  const char* text = nullptr;
  if (is(argv[1], "--help")) text = usage_text;
  const char* native = platform::native_help_request();
  if (native && is(argv[1], native)) text = usage_text;
  if (is(argv[1], "--version")) text = version_text;
  if (!text) return false;
  std::fputs(text, stdout);
  // The usage ends on the environment and where this platform keeps the manual.
  if (text == usage_text) {
    write_environment_part();
    std::fputs(platform::manual_location_line(), stdout);
  }
  std::fflush(stdout);
  return true;
}

}  // namespace app
