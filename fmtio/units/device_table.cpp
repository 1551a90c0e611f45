// Typed file names. A typed name is cut to its first 256 characters, then
// its leading spaces and its trailing spaces and NULs go. The device name
// table and the test that recognises a device name: only a base (the name
// before its last dot) of 3, 4, 6 or 7 characters is looked up, without
// regard to case. A device name with an extension is still the device when
// it begins with C, P, N or A, except CONIN$ and CONOUT$; with E, L or U it
// is a file. So con.dat is the console, prn.txt the printer, lpt1.dat and
// user.txt files. A directory part in front never matches, since no table
// name holds a separator. The console names (CON, CONIN$, CONOUT$, ERR,
// USER) mean the same on every system; the printer, serial and null names
// are devices only where the system has them (Windows), and elsewhere are
// file names like any other, as every program there takes them.
#include "fmtio/units/device_table.h"

#include <string_view>

#include "platform/device_spellings.h"
#include "platform/platform.h"

namespace fmtio {
namespace {

namespace dn = platform::device_name;

struct device_entry {
  std::string_view name;
  device kind;
  bool console_by_statement;
};

constexpr device_entry device_table[] = {
    {dn::console, device::standard_output, true},
    {"USER", device::console_alias, false},
    {dn::printer, device::by_name, false},
    {dn::com1, device::serial_port, false},
    {dn::com2, device::by_name, false},
    {dn::com3, device::by_name, false},
    {dn::com4, device::by_name, false},
    {dn::lpt1, device::by_name, false},
    {dn::lpt2, device::by_name, false},
    {dn::lpt3, device::by_name, false},
    {dn::lpt4, device::by_name, false},
    {dn::null_device, device::null_device, false},
    {"AUX", device::serial_port, false},
    {"ERR", device::standard_error, false},
    {"LINE", device::serial_port, false},
    {dn::console_output, device::standard_output, false},
    {dn::console_input, device::standard_input, false},
};

// A device of the system rather than one of the console names.
constexpr bool system_device(device kind) {
  return kind == device::by_name || kind == device::serial_port || kind == device::null_device;
}

constexpr char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Whether the device keeps its meaning when an extension follows its name.
constexpr bool device_with_extension(std::string_view table_name) {
  if (table_name == dn::console_input || table_name == dn::console_output) return false;
  char first = table_name[0];
  return first == 'C' || first == 'P' || first == 'N' || first == 'A';
}

bool same_name(std::string_view table_name, const char* name, std::size_t n) {
  if (table_name.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (table_name[i] != upper(name[i])) return false;
  return true;
}

}  // namespace

device_result match_device_name(const char* name, std::size_t n) {
  const device_result none{device::none, false, n};
  std::size_t dot = n;
  for (std::size_t i = n; i-- > 0;)
    if (name[i] == '.') {
      dot = i;
      break;
    }
  // A dot with nothing after it is no extension, but the base still ends there.
  const bool extension = dot + 1 < n;
  const std::size_t base = dot;
  if (base != 3 && base != 4 && base != 6 && base != 7) return none;
  for (const auto& d : device_table) {
    if (!same_name(d.name, name, base)) continue;
    if (extension && !device_with_extension(d.name)) return none;
    if (system_device(d.kind) && !platform::has_named_devices()) return none;
    return {d.kind, d.console_by_statement, base};
  }
  return none;
}

name_text trim_file_name(const char* name, std::size_t n, std::size_t limit) {
  if (n > limit) n = limit;
  while (n > 0 && name[0] == ' ') ++name, --n;
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0')) --n;
  return {name, n};
}

}  // namespace fmtio
