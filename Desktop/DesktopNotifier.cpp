/*
 * Sends notices to the desktop's notification server over D-Bus. Show and ShowRecovery go through
 * Queue. Queue first checks Reachable, which on first success connects the server's signals and
 * asks for its capabilities; until those are known, notices wait in waiting_. Send allows one
 * Notify per host in flight, tracked in sending_, and later notices for that host wait in its
 * slot. Each reply records an alarm's id in shown_, which CloseAll and the action handler read.
 * closings_ lets a reply that arrives after CloseAll close its notice at once.
 */
#include "Desktop/DesktopNotifier.h"

#include "Desktop/TextCodec.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QtDebug>

#include <utility>

namespace vigil {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = Service;
// The installed desktop entry's id and icon name.
const QString AppId = QStringLiteral("app.vigil.Vigil");
const QString DefaultAction = QStringLiteral("default");
const QString SilenceAction = QStringLiteral("silence");
// Urgency hints go as a D-Bus byte: 1 is normal and 2 is critical in the notification
// specification.
constexpr uchar Normal = 1;
constexpr uchar Critical = 2;

QDBusMessage MethodCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    message.setArguments(arguments);
    return message;
}

}  // namespace

// bus_ stays empty here; Reachable fills it with the session bus at the first notice.
DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void DesktopNotifier::Show(const AlarmNotice& notice)
{
    Queue(notice, false);
}

void DesktopNotifier::ShowRecovery(const AlarmNotice& notice)
{
    Queue(notice, true);
}

void DesktopNotifier::Queue(const AlarmNotice& notice, bool recovery)
{
    // When the bus is not reachable, the notice is dropped, not kept for later.
    if (!Reachable()) return;
    if (capabilitiesKnown_)
        Send(notice, recovery);
    else
        waiting_.emplace_back(notice, recovery);
}

void DesktopNotifier::CloseAll()
{
    // Any Notify already in flight sees a changed count in its reply and closes what it shows.
    ++closings_;
    // Only alarms' notices are withdrawn: a recovery still on its way goes on.
    std::erase_if(waiting_, [](const auto& waiting) { return !waiting.second; });
    // A host's pending next notice is dropped only if it is an alarm; the one already sent is
    // handled through closings_.
    for (auto& [host, next] : sending_)
        if (next && !next->second) next.reset();
    for (const auto& [host, id] : shown_) Close(id);
    shown_.clear();
}

bool DesktopNotifier::Reachable()
{
    if (!bus_) bus_ = QDBusConnection::sessionBus();
    // joined_ stays false while the bus is down, so a later notice tries the connection again.
    if (!bus_->isConnected()) {
        Warn(bus_->lastError().message());
        return false;
    }
    if (!std::exchange(joined_, true)) {
        bus_->connect(Service, Path, Interface, "ActionInvoked", this, SLOT(OnActionInvoked(uint, QString)));
        bus_->connect(Service, Path, Interface, "NotificationClosed", this, SLOT(OnNotificationClosed(uint, uint)));
        AskCapabilities();
    }
    return true;
}

void DesktopNotifier::AskCapabilities()
{
    // An error reply also marks the capabilities as known, so waiting notices still go out,
    // without markup.
    Call(MethodCall("GetCapabilities", {}), [this](const QDBusMessage& reply) {
        capabilitiesKnown_ = true;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            markup_ = reply.arguments().first().toStringList().contains("body-markup");
        // waiting_ is emptied before sending, and the notices go out in the order they arrived.
        for (const auto& [notice, recovery] : std::exchange(waiting_, {})) Send(notice, recovery);
    });
}

void DesktopNotifier::Send(const AlarmNotice& notice, bool recovery)
{
    // Until the server names the host's notice, a later one waits for its
    // id, so that it replaces the notice instead of showing a second one.
    if (const auto sending = sending_.find(notice.host); sending != sending_.end()) {
        // Only the newest notice waits. If A is in flight and B then C arrive, C takes B's place
        // and is sent with A's id once A is answered.
        sending->second = std::pair{notice, recovery};
        return;
    }
    // An empty slot marks the host as in flight with nothing yet to follow.
    sending_[notice.host] = std::nullopt;
    const auto shown = shown_.find(notice.host);
    // An id of 0 asks the server for a new notice; any other id replaces that notice.
    const uint replaces = shown == shown_.end() ? 0 : shown->second;
    // A recovery's notice is no alarm's: the user's acknowledgement leaves it.
    if (recovery && shown != shown_.end()) shown_.erase(shown);
    // A server that reads markup would take < and & in a host's text as tags, so the body is
    // escaped only for it.
    const QString body = markup_ ? ToQString(notice.body).toHtmlEscaped() : ToQString(notice.body);
    QVariantMap hints{{"urgency", QVariant::fromValue(recovery ? Normal : Critical)}, {"desktop-entry", AppId}};
    if (!recovery) hints.insert("category", QStringLiteral("network.error"));
    // Notify's arguments are: app name, id to replace, icon, summary, body, actions as key-label
    // pairs, hints, and -1 for the server's own timeout.
    const QVariantList arguments{QStringLiteral("Vigil"), replaces, AppId, ToQString(notice.summary), body,
                                 recovery ? QStringList{}
                                          : QStringList{DefaultAction, QStringLiteral("Show history"), SilenceAction,
                                                        QStringLiteral("Silence")},
                                 hints, -1};
    // closing holds the number of CloseAll calls at send time; a different value at reply time
    // means CloseAll ran meanwhile.
    Call(MethodCall("Notify", arguments), [this, host = notice.host, closing = closings_, recovery](const QDBusMessage& reply) {
        auto next = std::move(sending_[host]);
        // The host leaves sending_ before the follower is sent, so that Send does not queue it
        // behind itself.
        sending_.erase(host);
        // A recovery's id is not recorded, so CloseAll and the actions never reach it.
        if (!recovery && reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const uint id = reply.arguments().first().toUInt();
            if (closing != closings_)
                Close(id);  // acknowledged while on its way
            else
                shown_[host] = id;
        }
        if (next) Send(next->first, next->second);
    });
}

void DesktopNotifier::Close(uint id)
{
    Call(MethodCall("CloseNotification", {id}), {});
}

void DesktopNotifier::Call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> answered)
{
    // The watcher is parented to this object and deleted after its answer.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, answered](QDBusPendingCallWatcher*) {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // Failures only warn once; answered still runs with the error reply, so callbacks always
        // see an answer.
        if (reply.type() == QDBusMessage::ErrorMessage) Warn(reply.errorMessage());
        if (answered) answered(reply);
    });
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action)
{
    // Ids are matched only against shown alarms; a notice closed or sent by another program is
    // ignored.
    if (action != DefaultAction && action != SilenceAction) return;
    for (const auto& [host, shown] : shown_)
        if (shown == id) {
            if (action == DefaultAction)
                emit activated();
            else
                emit silenceChosen();
            return;
        }
}

void DesktopNotifier::OnNotificationClosed(uint id, uint)
{
    // Removing closed ids keeps CloseAll from closing ids that the server may reuse.
    std::erase_if(shown_, [id](const auto& entry) { return entry.second == id; });
}

void DesktopNotifier::Warn(const QString& why)
{
    // Only the first failure is printed.
    if (std::exchange(warned_, true)) return;
    qWarning().noquote().nospace() << NoNotificationsPrefix << why;
}

}  // namespace vigil
