#pragma once

#include <QApplication>

#include <string>

namespace vigil {

// The application object with the program's general error handler: an
// exception escaping any event handler ends that handler, its message is
// shown in an error box, and the program carries on.
class VigilApplication : public QApplication {
    Q_OBJECT
public:
    VigilApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // A request to quit, such as the desktop session's when it ends the
    // program. While something listens, the request goes to it alone: Qt
    // would otherwise close the windows first, whose closing runs Exit.
    void quitRequested();

protected:
    bool event(QEvent* event) override;
};

// The general error handler's box: the message with a full stop added,
// error icon, caption "Vigil", one OK button.
void ShowErrorBox(const std::string& message);

// The box of a fatal network-service failure: the message as FatalError
// cut it, caption "ICMP ERROR", buttons OK and Cancel.
void ShowIcmpErrorBox(const std::string& message);

}  // namespace vigil
