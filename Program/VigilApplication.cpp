/*
 * Catches standard exceptions that escape event delivery and reports them. It turns Quit events
 * into quitRequested while that signal has a receiver.
 */
#include "Program/VigilApplication.h"

#include "Common/Window/MessageBoxes.h"

#include <QMetaMethod>

#include <exception>

namespace vigil {

VigilApplication::VigilApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vigil"));
}

bool VigilApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ++errorsPastHandlers_;
        qWarning("Vigil: an error left its event handler: %s", error.what());
        ReportError(error.what());
        // The event counts as unhandled, and the event loop keeps running.
        return false;
    }
}

bool VigilApplication::event(QEvent* event)
{
    // With no receiver connected, the Quit event takes Qt's usual path.
    if (event->type() != QEvent::Quit || !isSignalConnected(QMetaMethod::fromSignal(&VigilApplication::quitRequested)))
        return QApplication::event(event);
    emit quitRequested();
    return true;
}

}  // namespace vigil
