// The device names that a unit opens by name: the one spelling of each, for
// the run-time's device table, which gives them their meaning, and for each
// backend's map from them to its own devices. The run-time hands open_file a
// device name cut at its dot in any case of letters; the backends compare
// without regard to case.
#pragma once

#include <string_view>

namespace platform::device_name {

inline constexpr std::string_view console = "CON";
inline constexpr std::string_view console_input = "CONIN$";
inline constexpr std::string_view console_output = "CONOUT$";
inline constexpr std::string_view null_device = "NUL";
inline constexpr std::string_view printer = "PRN";
inline constexpr std::string_view lpt1 = "LPT1";
inline constexpr std::string_view lpt2 = "LPT2";
inline constexpr std::string_view lpt3 = "LPT3";
inline constexpr std::string_view lpt4 = "LPT4";
inline constexpr std::string_view com1 = "COM1";
inline constexpr std::string_view com2 = "COM2";
inline constexpr std::string_view com3 = "COM3";
inline constexpr std::string_view com4 = "COM4";

}  // namespace platform::device_name
