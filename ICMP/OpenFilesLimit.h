#pragma once

// Room among the process's open files for a whole sweep's connection requests.
#include <optional>
#include <string>

namespace vigil {

// Raises the soft limit of open files, up to the hard limit, so that
// connections more descriptors fit beside those open now and a reserve
// for the program's own. Returns the one line to tell the user when the
// hard limit leaves too little room, else nothing.
std::optional<std::string> RaiseOpenFilesLimit(int connections);

}  // namespace vigil
