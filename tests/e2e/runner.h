// The end-to-end runner: starts the program under test in a directory of its
// own, with given standard input, environment and closed streams, and gives
// back standard output, the error stream and the exit status, byte for byte.
// The program is the command line in RELERR_PROGRAM, split into words as a
// shell splits them (blanks separate words; quotes and backslashes keep a
// blank inside one, e.g. "wine64 '/my data/relerr.exe'"); by default the
// relerr built with these tests, whatever its path holds.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

struct run_options {
  std::vector<std::string> args;  // command-line arguments after the program
  std::string input;             // standard input
  bool input_from_file = false;  // redirect from a file instead of a pipe
  std::vector<std::pair<std::string, std::string>> env;  // set for the run
  std::vector<std::string> unset;                        // removed for the run
  std::string cwd;               // working directory (default: the test's)
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  std::string stdout_file;       // standard output goes to this file (also on a terminal)
  bool stdout_append = false;    // opened for appending to it, as >> does
  int timeout_ms = 30000;
  // The piped input is written input_chunk bytes at a time (0: all at
  // once) with a pause of input_pause_ms after each piece.
  std::size_t input_chunk = 0;
  int input_pause_ms = 0;
  // The pseudo-terminal is put in raw mode: no line editing, no echo, every
  // byte delivered as it comes.
  bool raw_terminal = false;
  // Standard input and output are left non-blocking (O_NONBLOCK), as some
  // parents leave them.
  bool nonblocking = false;
  // Standard output and the error stream are read only after this pause,
  // so that a pipe fills up meanwhile.
  int read_output_after_ms = 0;
  // This signal is sent to the program at the middle of that pause.
  int signal_in_pause = 0;
  // The error stream goes where standard output goes (2>&1); on a
  // terminal, to the terminal (its text is then part of `out`).
  bool error_stream_with_output = false;
  // The parent's time limit: an alarm of this many seconds set before exec.
  unsigned alarm_s = 0;
};

struct run_result {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  bool timed_out = false;
};

// The command line of the program under test.
std::vector<std::string> program_command();
// The words of a command line, split as a shell splits them without its
// expansions.
std::vector<std::string> split_command_line(const std::string& line);
// True when the program under test is the Windows program, run under an
// emulator (absolute names then have the drive form, platform texts differ).
bool program_is_windows();
// True when the program under test is linked statically (no loader runs).
bool program_is_static();
// True when the program under test runs under a user-mode emulator (the
// command starts with qemu-<processor>), as the cross-built programs do.
bool program_is_emulated();

run_result run_program(const run_options& options);

// Has the program under test run with the host behaviours that `words`
// names (words of tests/e2e/preload/host_behaviours.cpp, separated by
// commas), through the preloaded library. False when this build has no
// such library, when the program under test takes none (a Windows or a
// static program), or not with all of these behaviours (the in-process
// ones are left out of sanitizer builds and systems other than glibc).
bool preload_host_behaviours(run_options& options, const std::string& words);

// A fresh directory for one test, under RELERR_TEST_TMP (else TMPDIR, else
// /tmp); removed with everything in it when the test program ends, unless
// RELERR_KEEP_TEST_TMP is set.
std::string make_temp_dir();
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
std::string source_dir();

// Drives the program through a pseudo-terminal: `steps` are written one by
// one after the given output has appeared on the terminal (empty: at once);
// a step may send a signal to the program instead of text, or hang the
// terminal up by closing its master side (nothing is read from it after).
struct tty_step {
  std::string wait_for;  // terminal output to wait for first
  std::string send;      // bytes to type
  int signal = 0;        // or a signal to deliver to the program
  bool hang_up = false;  // or close the terminal
  int thread_signal = 0;  // or a signal to a thread other than the first that does not block it
                          // (none when the program runs on its main thread alone)
  bool stop_reading = false;  // or stop reading the terminal (it fills up, as after control-S)
  std::function<void(pid_t)> act = nullptr;  // or a step of the test's own, given the program's process id
};
run_result run_on_terminal(const run_options& options, const std::vector<tty_step>& steps);

}  // namespace e2e
