/*
 * The application object catches any std::exception that leaves an event handler in notify: it
 * counts, logs and reports it, and the event counts as unhandled, so the program keeps running.
 * ShowIcmpErrorBox shows a message, shortened with CutLength, in a box over the active window.
 */
#include "MainForm/Window/VigilApplication.h"

#include "Common/Utf8Text.h"
#include "Common/Window/ErrorBox.h"
#include "Common/Window/TextCodec.h"

#include <QMessageBox>

#include <exception>

namespace vigil {

namespace {

constexpr std::size_t FatalMessageLength = 255;

}  // namespace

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
        // False tells Qt the event was not handled; the event loop goes on with the next event.
        return false;
    }
}

void ShowIcmpErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ICMP ERROR"),
                    ToQString(message.substr(0, Utf8::CutLength(message, FatalMessageLength))),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.exec();
}

}  // namespace vigil
