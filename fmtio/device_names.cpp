// The device name table and the test that recognises a device name. Only a
// base (the name before its last dot) of 3, 4, 6 or 7 characters is looked
// up. A device name with an extension is still the device when it begins with
// C, P, N or A, except CONIN$ and CONOUT$; with E, L or U it is a file. So
// con.dat is the console, prn.txt the printer, lpt1.dat and user.txt files.
// A directory part in front never matches, since no table name holds one.
#include "fmtio/device_names.h"

namespace fmtio {
namespace {

struct device_entry {
  const char* name;
  int code;
  bool console_by_statement;
};

constexpr device_entry device_table[] = {
    {"CON", 1, true},      {"USER", -6, false},   {"PRN", -2, false},   {"COM1", -4, false},
    {"COM2", -2, false},   {"COM3", -2, false},   {"COM4", -2, false},  {"LPT1", -2, false},
    {"LPT2", -2, false},   {"LPT3", -2, false},   {"LPT4", -2, false},  {"NUL", -3, false},
    {"AUX", -4, false},    {"ERR", 2, false},     {"LINE", -4, false},  {"CONOUT$", 1, false},
    {"CONIN$", 0, false},
};

char upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool same_name(const char* table_name, const char* name, std::size_t n) {
  std::size_t i = 0;
  for (; i < n; ++i)
    if (table_name[i] == '\0' || table_name[i] != upper(name[i])) return false;
  return table_name[i] == '\0';
}

}  // namespace

device_result for__is_special_device(const char* name, std::size_t n) {
  device_result none{device_none, false, n};
  std::size_t dot = n;
  for (std::size_t i = n; i-- > 0;)
    if (name[i] == '.') {
      dot = i;
      break;
    }
  bool extension = dot < n && dot + 1 < n;
  std::size_t base = dot;
  if (base != 3 && base != 4 && base != 6 && base != 7) return none;
  for (const auto& d : device_table) {
    if (!same_name(d.name, name, base)) continue;
    if (extension) {
      bool console_pair = d.code == device_stdin || (d.code == device_stdout && !d.console_by_statement);
      char first = upper(name[0]);
      if (console_pair || !(first == 'C' || first == 'P' || first == 'N' || first == 'A'))
        return none;
    }
    return {d.code, d.console_by_statement, base};
  }
  return none;
}

}  // namespace fmtio
