#pragma once

// The command line, read before anything else is made, and the exit status
// of one that Vigil does not take.
#include <optional>

namespace vigil {

// The exit status of a command line that Vigil does not take.
inline constexpr int UsageStatus = 2;

// Reads the command line before anything else is made: no application
// object, window, file or socket. Vigil takes no arguments but --help and
// --version, which print on stdout, and Qt's own options (-platform,
// -display, -style, -reverse, -session and the like), left for the
// application object to take. Returns the exit status when the
// program is to end here: 0 after the help or the version, UsageStatus
// after a one-line usage on stderr for any other argument, 1 when stdout
// cannot be written. Returns nothing when the program is to run.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace vigil
