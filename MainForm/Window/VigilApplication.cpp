#include "MainForm/Window/VigilApplication.h"

#include "Common/Errors.h"

#include <QMessageBox>

#include <exception>

namespace vigil {

namespace {

constexpr std::size_t FatalMessageLength = 255;

QString FromBytes(const std::string& text)
{
    return QString::fromLatin1(text);
}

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
        ShowErrorBox(error.what());
        return false;
    }
}

void ShowErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vigil"), FromBytes(ErrorBoxText(message)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ShowIcmpErrorBox(const std::string& message)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ICMP ERROR"),
                    FromBytes(message.substr(0, FatalMessageLength)),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.exec();
}

}  // namespace vigil
