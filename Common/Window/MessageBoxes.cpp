/*
 * Builds the program's modal message boxes: a Yes/No question, the general error box with its
 * queued form, the network-service failure box and the search failure box. Each is shown over the
 * given parent or the active window.
 */
#include "Common/Window/MessageBoxes.h"

#include "Common/Errors.h"
#include "Desktop/TextCodec.h"

#include <QApplication>
#include <QMessageBox>

namespace vigil {

bool AskYesNo(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // The escape button also answers a box closed by its frame, so closing it counts as No.
    return box.exec() == QMessageBox::Yes;
}

void ShowErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vigil"), ToQString(ErrorBoxText(message)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ReportError(const std::string& message)
{
    // The queued call opens the box only after the calling handler returns; the lambda holds its
    // own copy of the message.
    QMetaObject::invokeMethod(qApp, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
}

void ShowIcmpErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ICMP ERROR"), ToQString(message),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    // The button that ended the box is not looked at, so OK and Cancel act alike.
    box.exec();
}

void ShowFindMessageBox(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QStringLiteral("Error"), message);
}

}  // namespace vigil
