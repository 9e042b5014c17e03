/*
 * Runs a D-Bus status notifier watcher for tests on a private session-bus connection and a worker
 * thread of its own. StatusNotifierWatcher connects under a fixed connection name, exports the
 * service's slots, signals and properties at the watcher path and claims the watcher bus name. It
 * then moves the service to the worker thread, which deletes it when the thread finishes.
 * RegisterStatusNotifierItem runs on that thread from bus calls and appends to a mutex-guarded
 * list, which Items and RegisteredStatusNotifierItems copy out to the test thread.
 */
#include "StatusNotifierWatcher.h"

#include <QDBusMessage>

namespace vigil::test {
namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString ConnectionName = QStringLiteral("status notifier watcher");

}  // namespace

QStringList StatusNotifierWatcherService::RegisteredStatusNotifierItems() const
{
    QStringList names;
    // Items() returns a copy under the lock, so the loop runs unlocked; each name is the service
    // followed by the path, such as ":1.42" and "/StatusNotifierItem" giving
    // ":1.42/StatusNotifierItem".
    for (const auto& [service, path] : Items()) names << service + path;
    return names;
}

std::vector<StatusNotifierWatcherService::Item> StatusNotifierWatcherService::Items() const
{
    // The service thread appends while the test thread reads, so every access to items_ goes
    // through this mutex.
    std::lock_guard lock(mutex_);
    return items_;
}

void StatusNotifierWatcherService::RegisterStatusNotifierItem(const QString& serviceOrPath)
{
    // An item names its bus name, or only its path on the caller's connection.
    const Item item = serviceOrPath.startsWith(QLatin1Char('/')) ? Item{message().service(), serviceOrPath}
                                                                : Item{serviceOrPath, ItemPath};
    {
        std::lock_guard lock(mutex_);
        items_.push_back(item);
    }
    // The signal carries the same joined form that RegisteredStatusNotifierItems reports, and it
    // is sent after the lock is released.
    emit StatusNotifierItemRegistered(item.first + item.second);
}

StatusNotifierWatcher::StatusNotifierWatcher()
    : service_(new StatusNotifierWatcherService),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName))
{
    // Registered first: the connection gives the object helpers of its own,
    // which go with it to its thread.
    registered_ = bus_.registerObject(WatcherPath, service_,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                          QDBusConnection::ExportAllProperties) &&
                  bus_.registerService(WatcherService);
    // The service is created without a parent, which moveToThread requires.
    service_->moveToThread(&thread_);
    // The wrapper never deletes service_; it is deleted on its own thread once the thread ends.
    QObject::connect(&thread_, &QThread::finished, service_, &QObject::deleteLater);
    thread_.start();
}

StatusNotifierWatcher::~StatusNotifierWatcher()
{
    // The name and object are withdrawn before the thread stops, so the bus stops routing calls to
    // the service before it is deleted.
    bus_.unregisterService(WatcherService);
    bus_.unregisterObject(WatcherPath);
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(ConnectionName);
}

}  // namespace vigil::test
