/*
 * Shows the general error box modally over the active window. ReportError defers the box through a
 * queued call to the application object, so that it opens from the event loop.
 */
#include "Common/Window/ErrorBox.h"

#include "Common/Errors.h"
#include "Desktop/TextCodec.h"

#include <QApplication>
#include <QMessageBox>

namespace vigil {

void ShowErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vigil"), ToQString(ErrorBoxText(message)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ReportError(const std::string& message)
{
    QMetaObject::invokeMethod(qApp, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
}

}  // namespace vigil
