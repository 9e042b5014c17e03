/*
 * Exports itself as org.freedesktop.Notifications on a connection of its own to the given bus and
 * records each Notify and CloseNotification call in public vectors. It sends the matching signals
 * back, both for a close by call and for the clicks and dismissals the test makes in the user's
 * place.
 */
#include "NotificationServer.h"

#include <QDBusMessage>

namespace vigil::test {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// NotificationClosed reasons: 2 for a dismissal by the user, 3 for a CloseNotification call.
constexpr uint DismissedByUser = 2, ClosedByCall = 3;

}  // namespace

NotificationServer::NotificationServer(const QString& busAddress, QStringList capabilities)
    : bus_(QDBusConnection::connectToBus(busAddress, QStringLiteral("notification server"))),
      capabilities_(std::move(capabilities))
{
    bus_.registerObject(Path, this, QDBusConnection::ExportAllSlots);
    bus_.registerService(Service);
}

NotificationServer::~NotificationServer()
{
    bus_.unregisterService(Service);
    bus_.unregisterObject(Path);
    // The name matches the one the constructor connected under, so this drops that same
    // connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("notification server"));
}

uint NotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
{
    // A nonzero replacesId keeps its id; otherwise ids count up from 1.
    const uint id = replacesId ? replacesId : ++lastId_;
    notices.push_back({appName, replacesId, appIcon, summary, body, actions, hints, timeout, id});
    return id;
}

void NotificationServer::CloseNotification(uint id)
{
    closeRequests.push_back(id);
    Signal("NotificationClosed", {id, ClosedByCall});
}

void NotificationServer::Invoke(uint id, const QString& action)
{
    Signal("ActionInvoked", {id, action});
}

void NotificationServer::Dismiss(uint id)
{
    Signal("NotificationClosed", {id, DismissedByUser});
}

void NotificationServer::Signal(const char* name, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(Path, Service, QString::fromLatin1(name));
    signal.setArguments(arguments);
    bus_.send(signal);
}

}  // namespace vigil::test
