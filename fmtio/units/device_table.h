// The device table and typed file names: the rule that cuts a typed name to
// the text that is resolved, and the device-name test that tells which names
// stand for a device rather than a file and what a device name connects to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fmtio {

// What a name is to the device-name test, and so what its unit connects to.
enum class device : std::uint8_t {
  none,             // an ordinary file
  standard_input,   // the process's standard handles, used unchanged and
  standard_output,  // never opened or closed
  standard_error,
  console_alias,    // USER, which becomes CON
  // Devices of the system, only where it has them (Windows); elsewhere
  // these names are ordinary files.
  serial_port,      // COM1, AUX and LINE: opened as COM1
  null_device,      // NUL, opened by name
  by_name,          // the other devices, opened by name
};

struct device_result {
  device kind;                // device::none for an ordinary file name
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
