#pragma once

// One copy per folder: the running copy listens on a local socket named
// after its folder; a second copy asks it through that socket to bring its
// window to the front, says that Vigil already runs there, and ends.
#include <QObject>

#include <string>

class QLocalServer;

namespace vigil {

class FolderLock;
class TMainFrm;

// The local socket's name for the folder: the user's id and the folder's
// identity, so two folders never share one and a path's spelling does not
// matter.
QString SingleCopyName(const FolderLock& folder);

// The running copy's side: a second copy started in its folder connects,
// and the main window comes to the front as a notification's click brings it.
class SingleCopy : public QObject {
    Q_OBJECT
public:
    SingleCopy(const QString& name, TMainFrm& window);

private:
    TMainFrm& window_;
    QLocalServer* server_;

    void Connected();
};

// The second copy's side: asks the running copy to show its window (where
// that fails, nothing), then shows "Vigil is already running in this
// folder." in the error box. Gives the exit status.
int RefuseSecondCopy(const QString& name);

}  // namespace vigil
