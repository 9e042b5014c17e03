#pragma once

#include <QString>

#include <exception>
#include <string>
#include <utility>

class QWidget;

namespace vigil {

// Asks a question in a modal box captioned "Confirm" with Yes (the default)
// and No (also Escape); true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);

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

// The box of a fatal network-service failure: the message as FatalError
// cut it, caption "ICMP ERROR", buttons OK and Cancel.
void ShowIcmpErrorBox(const std::string& message);

// The box for a search that matched nothing: `Could not find "<text>"`,
// error icon, caption "Error", one OK button.
void ShowFindMessageBox(QWidget* parent, const QString& message);

}  // namespace vigil
