/*
 * Keeps one copy per folder through a QLocalSocket. The running copy's server accepts any
 * connection as a request to show, closes it, and brings the main window to the front. A second
 * copy connects, writes a line, and reports that Vigil already runs.
 */
#include "Program/SingleCopy.h"

#include "Common/FolderLock.h"
#include "Common/Window/MessageBoxes.h"
#include "MainForm/Window/TMainFrm.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace vigil {
namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr const char* AlreadyRunning = "Vigil is already running in this folder.";

void AskToShow(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    // When no copy answers within a second, nothing is sent, and RefuseSecondCopy still reports
    // and ends.
    if (!socket.waitForConnected(ConnectTimeoutMs)) return;
    socket.write("show\n");
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
}

}  // namespace

QString SingleCopyName(const FolderLock& folder)
{
    // For user id 1000, the name is "vigil-1000-" followed by the folder's identity.
    return QStringLiteral("vigil-%1-%2").arg(::getuid()).arg(QString::fromStdString(folder.Identity()));
}

SingleCopy::SingleCopy(const QString& name, TMainFrm& window)
    : window_(window), server_(new QLocalServer(this))
{
    // The folder is locked, so a socket left by a copy that crashed is stale.
    QLocalServer::removeServer(name);
    // Only the same user may connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleCopy::Connected);
    server_->listen(name);
}

void SingleCopy::Connected()
{
    // Nothing sent is read. Each pending socket is closed and deletes itself once it has
    // disconnected, and the window is raised once per batch.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
    }
    window_.BringToFront();
}

int RefuseSecondCopy(const QString& name)
{
    AskToShow(name);
    std::cerr << AlreadyRunning << std::endl;
    ShowErrorBox(AlreadyRunning);
    return EXIT_FAILURE;
}

}  // namespace vigil
