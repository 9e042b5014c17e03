#include "MainForm/Window/VigilApplication.h"

#include "Common/Errors.h"
#include "Common/Window/TextCodec.h"

#include <QMessageBox>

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
        ShowErrorBox(error.what());
        return false;
    }
}

void ShowErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vigil"), ToQString(ErrorBoxText(message)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ShowIcmpErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ICMP ERROR"),
                    ToQString(message),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.exec();
}

}  // namespace vigil
