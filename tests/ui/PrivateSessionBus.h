#pragma once

#include <QProcess>
#include <QString>

namespace vigil::test {

// A session bus of the test's own (dbus-daemon), named in the environment
// as the session bus from Start until it is destroyed.
class PrivateSessionBus {
public:
    ~PrivateSessionBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished();
    }

    // False when the daemon (Debian package dbus) did not start.
    bool Start()
    {
        daemon_.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        if (!daemon_.waitForReadyRead(10000)) return false;
        address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
        return true;
    }

    const QString& Address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace vigil::test
