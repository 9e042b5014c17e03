#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace vigil::test {

// A desktop notification server of the test's own on a bus the test
// started: it records what it is asked and can act as the user would.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
        uint id;
    };

    explicit NotificationServer(const QString& busAddress, QStringList capabilities);
    ~NotificationServer() override;

    std::vector<Notice> notices;
    std::vector<uint> closeRequests;

    // The user clicks the notice, or dismisses it.
    void Invoke(uint id, const QString& action);
    void Dismiss(uint id);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities() { return capabilities_; }

private:
    QDBusConnection bus_;
    QStringList capabilities_;
    uint lastId_ = 0;

    void Signal(const char* name, const QVariantList& arguments);
};

}  // namespace vigil::test
