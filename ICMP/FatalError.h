#pragma once

#include <functional>
#include <string>

namespace vigil {

// Shows a fatal error to the user. The window layer installs one that shows
// the "ICMP ERROR" box; without one the text goes to standard error.
using FatalErrorReporter = std::function<void(const std::string& text)>;

void SetFatalErrorReporter(FatalErrorReporter reporter);

// Reports text, cut to its first 255 characters, and ends the program with
// a failure status. Never returns.
[[noreturn]] void FatalError(const std::string& text);

}  // namespace vigil
