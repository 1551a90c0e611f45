// The command-line requests: "--help" (and "/?" on Windows, where that is
// the usual way to ask) writes a short usage, "--version" the version. Only
// the first argument is looked at; anything else leaves the dialogue as it
// is, so that scripts which passed arguments to the program before still
// get the prompts.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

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
    "Environment (all optional):\n"
    "  FOR_ACCEPT=FILE               read the two names from FILE\n"
    "  FOR_TYPE=FILE                 write the prompts to FILE (NUL: nowhere)\n"
    "  FORT0=FILE                    append the error stream to FILE\n"
    "  FOR_DIAGNOSTIC_LOG_FILE=FILE  also append each diagnostic to FILE\n"
    "  FOR_DISABLE_STACK_TRACE=1     no traceback after a diagnostic\n"
    "  RELERR_SHOW_WHERE=1           after a failure reading a record, one more\n"
    "                                line \"relerr: where: ...\": the line number,\n"
    "                                the field's columns and text as read, or\n"
    "                                where the file ended and the lines missing\n"
    "  FOR_DISABLE_DIAGNOSTIC_DISPLAY, FOR_ENABLE_VERBOSE_STACK_TRACE,\n"
    "  FOR_FULL_SRC_FILE_SPEC, FOR_GENERATE_DEBUG_EXCEPTION, FOR_NOERROR_DIALOGS,\n"
    "  FOR_RUN_FLAWED_PENTIUM, FOR_IGNORE_EXCEPTIONS, FOR__IS_DEBUGGER_PRESENT,\n"
    "  plim_dump_flag, quorvel_dump_flag: switches, see the manual\n"
    "\n";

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
  // The usage ends on where this platform keeps the manual.
  if (text == usage_text) std::fputs(platform::manual_location_line(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace app
