#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vigil {

// The general error handler's box: the message with a full stop added,
// error icon, caption "Vigil", one OK button.
void ShowErrorBox(const std::string& message);

// Shows the error box for message from the event loop, once the handler
// that failed has returned: the handler finishes its own bookkeeping and
// nothing it started waits for the OK.
void ReportError(const std::string& message);

// Runs an event handler's steps so that no exception leaves the handler
// into Qt's own code: an error ends the steps where it was thrown and is
// reported as above. Every handler that calls logic runs through here.
template <typename Steps>
void CatchAndReport(Steps&& steps)
{
    try {
        std::forward<Steps>(steps)();
    } catch (const std::exception& error) {
        ReportError(error.what());
    }
}

}  // namespace vigil
