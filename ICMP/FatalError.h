#pragma once

#include <functional>
#include <string>

namespace vigil {

// Shows a fatal error to the user, given the text already cut. The window
// layer installs one that shows the "ICMP ERROR" box; without one the text
// goes to standard error.
using FatalErrorReporter = std::function<void(const std::string& text)>;

void SetFatalErrorReporter(FatalErrorReporter reporter);

// Reports text, cut to at most 255 bytes (never inside a UTF-8 character),
// and ends the program with a failure status. Never returns.
[[noreturn]] void FatalError(const std::string& text);

}  // namespace vigil
