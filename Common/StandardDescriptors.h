#pragma once

namespace vigil {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file opened later takes its place and is handed to a command as
// its input or output. Runs first thing, before anything opens a file.
void OpenClosedStandardDescriptors();

}  // namespace vigil
