#pragma once

#include <QApplication>

namespace vigil {

// The application object. The handlers catch their own errors (see
// CatchAndReport); an error that leaves one all the same has crossed Qt's
// own code already. It is caught here as a last resort: reported as the
// handlers report theirs, counted, and named in a warning.
class VigilApplication : public QApplication {
    Q_OBJECT
public:
    VigilApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    // How many errors reached the last resort.
    int ErrorsPastHandlers() const { return errorsPastHandlers_; }

signals:
    // A request to quit, such as the desktop session's when it ends the
    // program. While something listens, the request goes to it alone: Qt
    // would otherwise close the windows first, whose closing runs Exit.
    void quitRequested();

protected:
    bool event(QEvent* event) override;

private:
    int errorsPastHandlers_ = 0;
};

}  // namespace vigil
