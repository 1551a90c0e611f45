// Typed file names: the rule that cuts a typed name to the text that is
// resolved, and the device-name test that tells which names stand for a
// device rather than a file and what a device name connects to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmtio {

// What a name is to the device-name test: an ordinary file; one of the
// standard handles, used unchanged and never opened or closed; USER, which
// becomes CON; the device COM1 (also for AUX and LINE); or a device opened
// by name. The values are the device codes of the table.
enum device_code : std::int8_t {
  device_none = -1,
  device_stdin = 0,
  device_stdout = 1,
  device_stderr = 2,
  device_by_name = -2,
  device_null = -3,
  device_com1 = -4,
  device_user = -6,
};

struct device_result {
  device_code code;           // device_none for an ordinary file name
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
