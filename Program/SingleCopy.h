#pragma once

#include <QObject>

#include <string>

class QLocalServer;
class QWidget;

namespace vigil {

class FolderLock;

// The local socket's name for the folder: the user's id and the folder's
// identity, so two folders never share one and a path's spelling does not
// matter.
QString SingleCopyName(const FolderLock& folder);

// The running copy's side: a second copy started in its folder connects,
// and the window is brought to the front.
class FrontRequests : public QObject {
    Q_OBJECT
public:
    FrontRequests(const QString& name, QWidget& window);

private:
    QWidget& window_;
    QLocalServer* server_;

    void Connected();
};

// The second copy's side: asks the running copy to show its window (where
// that fails, nothing), then shows "Vigil is already running in this
// folder." in the error box. Gives the exit status.
int RefuseSecondCopy(const QString& name);

}  // namespace vigil
