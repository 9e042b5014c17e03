#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <mutex>
#include <utility>
#include <vector>

namespace vigil::test {

// A panel's status notifier watcher of the test's own, as a desktop's
// panel runs it: it says a host shows the items and records the items that
// register. Its introspection declares its properties, which Qt reads to
// decide whether the desktop has a panel for icons.
class StatusNotifierWatcherService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
public:
    // An item's bus name and object path.
    using Item = std::pair<QString, QString>;

    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const;
    std::vector<Item> Items() const;

public slots:
    void RegisterStatusNotifierItem(const QString& serviceOrPath);
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    mutable std::mutex mutex_;
    std::vector<Item> items_;
};

// The watcher on a thread of its own with a connection of its own, so that
// it answers Qt's blocking questions from the window thread at once.
class StatusNotifierWatcher {
public:
    StatusNotifierWatcher();
    ~StatusNotifierWatcher();

    bool Registered() const { return registered_; }
    std::vector<StatusNotifierWatcherService::Item> Items() const { return service_->Items(); }

private:
    QThread thread_;
    StatusNotifierWatcherService* service_;
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace vigil::test
