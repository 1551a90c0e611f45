// Typed file names: the rule that cuts a typed name to the text that is
// resolved, and the device-name test that tells which names stand for a
// device rather than a file and what a device name connects to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmtio {

// Device codes: 0, 1, 2 standard input, output and error (used unchanged,
// never opened or closed); -6 USER, which becomes CON; -4 the device COM1;
// -2 and -3 devices opened by name.
inline constexpr int device_none = -1;
inline constexpr int device_stdin = 0;
inline constexpr int device_stdout = 1;
inline constexpr int device_stderr = 2;
inline constexpr int device_user = -6;
inline constexpr int device_com1 = -4;

struct device_result {
  int code;                   // device_none for an ordinary file name
  bool console_by_statement;  // the name is CON: the handle follows the statement
  std::size_t length;         // the name's length, cut at its dot for a device
};

// The test on a trimmed name of n bytes.
device_result match_device_name(const char* name, std::size_t n);

struct name_text {
  const char* text;
  std::size_t length;
};

// The part of a name of n bytes that is resolved: at most `limit` bytes of
// it are taken, then leading spaces are skipped and trailing spaces and NULs
// dropped; inner blanks stay. An all-blank name gives the empty name.
name_text trim_file_name(const char* name, std::size_t n, std::size_t limit);

}  // namespace fmtio
