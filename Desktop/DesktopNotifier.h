#pragma once

#include "MainForm/AlarmNotice.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QDBusMessage;

namespace vigil {

// The start of the one warning printed where no desktop shows notifications;
// the reason follows it.
inline constexpr char NoNotificationsPrefix[] = "Vigil: no desktop notifications: ";

// Tells the desktop of alarms through its notification server on the
// session bus: one notice per host, each alarm replacing the host's
// earlier one. Every call is asynchronous. Without a bus or a server
// nothing is sent, and one warning says why.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // On the session bus, reached at the first notice.
    explicit DesktopNotifier(QObject* parent = nullptr);
    // On the given connection.
    DesktopNotifier(const QDBusConnection& bus, QObject* parent);

    void Show(const AlarmNotice& notice);
    // The host answers again: its alarm's notice, if still shown, gives way
    // to this one, of normal urgency, which the desktop lets expire as it
    // will and CloseAll leaves alone; it offers no action.
    void ShowRecovery(const AlarmNotice& notice);
    // Closes the alarms' notices still shown and drops those not yet sent;
    // recoveries' notices are left alone, also those still on their way.
    void CloseAll();

signals:
    // The user chose a notice's default action.
    void activated();
    // The user chose an alarm notice's "Silence".
    void silenceChosen();

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    std::optional<QDBusConnection> bus_;
    bool joined_ = false;
    bool capabilitiesKnown_ = false;
    bool markup_ = false;
    bool warned_ = false;
    int closings_ = 0;                       // counts CloseAll, to close what a late reply shows
    std::vector<std::pair<AlarmNotice, bool>> waiting_;  // with recovery, until the server's capabilities are known
    std::map<std::string, uint> shown_;      // host, notice id
    // Hosts whose notice is on its way, each with the one to send next.
    std::map<std::string, std::optional<std::pair<AlarmNotice, bool>>> sending_;

    bool Reachable();
    void AskCapabilities();
    void Queue(const AlarmNotice& notice, bool recovery);
    void Send(const AlarmNotice& notice, bool recovery);
    void Close(uint id);
    void Call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> answered);
    void Warn(const QString& why);
};

}  // namespace vigil
