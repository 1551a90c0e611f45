// The two requests a user may make on the command line before the dialogue:
// the usage and the version. Every other argument is ignored, as the
// program has always done.
#pragma once

namespace app {

// Writes the usage or the version to standard output when the first
// argument asks for it and returns true (the process then ends with status
// 0); returns false, having written nothing, for any other command line.
bool answer_command_line(int argc, const char* const* argv);

}  // namespace app
