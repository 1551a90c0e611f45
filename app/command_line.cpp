// The command-line requests: "--help" (and "/?" on Windows, where that is
// the usual way to ask) writes a short usage, "--version" the version. Only
// the first argument is looked at; anything else leaves the dialogue as it
// is, so that scripts which passed arguments to the program before still
// get the prompts.
#include "app/command_line.h"

#include <cstdio>
#include <cstring>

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

constexpr int described_name_width = 30;
constexpr std::size_t usage_width = 79;
constexpr char switches_end[] = ": switches, see the manual";

// The environment part of the usage, from the one table of the variables:
// those with a value to give, one a line (a longer description goes on
// under its first line), then the plain switches, filled into lines that
// fit the usage's width.
void write_environment_part() {
  for (const runtime::env_variable& d : runtime::env_variables) {
    if (!d.value) continue;
    char name[64];
    std::snprintf(name, sizeof name, "%s=%s", d.name, d.value);
    std::printf("  %-*s", described_name_width, name);
    for (const char* c = d.usage; *c; ++c) {
      if (*c == '\n') std::printf("\n  %*s", described_name_width, "");
      else std::fputc(*c, stdout);
    }
    std::fputs("\n", stdout);
  }
  const runtime::env_variable* last_switch = nullptr;
  for (const runtime::env_variable& d : runtime::env_variables)
    if (!d.value) last_switch = &d;
  std::size_t column = 0;
  for (const runtime::env_variable& d : runtime::env_variables) {
    if (d.value) continue;
    const char* name = d.name;
    const char* after = &d == last_switch ? switches_end : ",";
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
