/*
 * Checks the desktop notices of alarms against a NotificationServer on a private session bus,
 * driving the program through VigilHarness with a fake echo probe whose failures are held until
 * Alarms releases them one at a time. initTestCase starts the bus once; init installs a message
 * handler that collects warnings and creates a fresh harness; cleanup destroys harness and server
 * and restores the handler. Each test first calls Serve, unless it checks the absence of a server,
 * then StartFailingHosts and Alarms, and reads what reached the server.
 */
#include "PrivateSessionBus.h"
#include "NotificationServer.h"
#include "VigilHarness.h"

#include "Desktop/DesktopNotifier.h"
#include "MainForm/Window/ProbeTimer.h"

#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vigil::test;

namespace {

// Global because the message handler is a plain function with no object to reach.
QStringList warnings;

void Collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The offscreen platform's own notes are no concern of the program's.
    if (type != QtDebugMsg && !message.startsWith("This plugin does not support")) warnings << message;
}

// Capabilities without body-markup, so bodies are sent as plain text.
const QStringList PlainServer = {"body", "actions"};

}  // namespace

// Alarms told to the desktop, over a private session bus.
class DesktopNotificationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(bus_.Start(), "dbus-daemon (Debian package dbus) did not start");
        busAddress_ = bus_.Address();
    }

    void init()
    {
        warnings.clear();
        // Kept so cleanup can put the earlier handler back.
        previousHandler_ = qInstallMessageHandler(Collect);
        vigil_ = std::make_unique<VigilHarness>();
    }

    void cleanup()
    {
        vigil_.reset();
        server_.reset();
        qInstallMessageHandler(previousHandler_);
    }

    void anAlarmNamesItsHostAndALaterOneReplacesIt_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain text") << PlainServer << "hall\nrack <2> & 3";
        // A server that takes markup gets <, > and & escaped.
        QTest::newRow("markup") << QStringList{"body", "actions", "body-markup"} << "hall\nrack &lt;2&gt; &amp; 3";
    }

    void anAlarmNamesItsHostAndALaterOneReplacesIt()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        Serve(capabilities);
        StartFailingHosts({{1, "10.0.0.1", "hall"}, {2, "10.0.0.2"}});
        vigil_->Table().SetText(vigil::MonitorTable::CommentCol, 1, "rack <2> & 3");

        Alarms(1);
        QTRY_COMPARE(server_->notices.size(), std::size_t(1));
        // Still one after 50 ms: one alarm yields exactly one notice.
        QTest::qWait(50);
        QCOMPARE(server_->notices.size(), std::size_t(1));
        const auto first = server_->notices[0];
        QCOMPARE(first.summary, QStringLiteral("No response from 10.0.0.1"));
        QCOMPARE(first.body, body);
        QCOMPARE(first.appName, QStringLiteral("Vigil"));
        QCOMPARE(first.appIcon, QStringLiteral("app.vigil.Vigil"));
        QCOMPARE(first.replacesId, 0u);
        QVERIFY(first.actions.contains("default"));
        QCOMPARE(first.hints.value("urgency").typeId(), QMetaType::UChar);
        QCOMPARE(first.hints.value("urgency").toUInt(), 2u);
        QCOMPARE(first.hints.value("category").toString(), QStringLiteral("network.error"));
        QCOMPARE(first.hints.value("desktop-entry").toString(), QStringLiteral("app.vigil.Vigil"));

        // The next two failures are the second host's first alarm and the first host's next one,
        // whose notice replaces the earlier by its id.
        Alarms(2);
        QTRY_COMPARE(server_->notices.size(), std::size_t(3));
        const auto other = server_->notices[1];
        QCOMPARE(other.summary, QStringLiteral("No response from 10.0.0.2"));
        QCOMPARE(other.body, QString());
        QCOMPARE(other.replacesId, 0u);
        QCOMPARE(server_->notices[2].replacesId, first.id);
        QCOMPARE(server_->notices[2].summary, first.summary);
        QVERIFY(warnings.isEmpty());
    }

    void aPressOfTheStartButtonClosesTheNoticesStillShown()
    {
        Serve(PlainServer);
        StartFailingHosts({{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}});
        Alarms(3);
        QTRY_COMPARE(server_->notices.size(), std::size_t(3));
        // A notice the server dismissed is not asked to close later.
        server_->Dismiss(server_->notices[1].id);
        QTest::qWait(50);

        vigil_->ClickStart();
        QVERIFY(!vigil_->Main().AlarmSounding());
        QTRY_COMPARE(server_->closeRequests.size(), std::size_t(2));
        QCOMPARE(server_->closeRequests, (std::vector<uint>{server_->notices[0].id, server_->notices[2].id}));

        // A second press finds no notices left and sends no close request.
        vigil_->ClickStart();
        QTest::qWait(50);
        QCOMPARE(server_->closeRequests.size(), std::size_t(2));
    }

    void theDefaultActionRaisesTheWindowAndShowsTheHistory()
    {
        Serve(PlainServer);
        StartFailingHosts({{1, "10.0.0.1"}});
        Alarms(1);
        QTRY_COMPARE(server_->notices.size(), std::size_t(1));
        auto& history = vigil_->Windows().HistoryFrm;
        QTRY_VERIFY(history.isVisible());
        history.hide();
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);

        // An action key other than default leaves the history hidden.
        server_->Invoke(server_->notices[0].id, "other");
        QTest::qWait(50);
        QVERIFY(!history.isVisible());
        server_->Invoke(server_->notices[0].id, "default");
        QTRY_VERIFY(history.isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &vigil_->Main());
    }

    void theSilenceActionStopsTheBellAndMonitoringGoesOn()
    {
        Serve(PlainServer);
        StartFailingHosts({{1, "10.0.0.1"}});
        Alarms(1);
        QTRY_COMPARE(server_->notices.size(), std::size_t(1));
        QVERIFY(server_->notices[0].actions.contains("silence"));
        QCOMPARE(server_->notices[0].actions.at(server_->notices[0].actions.indexOf("silence") + 1),
                 QStringLiteral("Silence"));
        QTRY_VERIFY(vigil_->Main().AlarmSounding());

        server_->Invoke(server_->notices[0].id, "silence");
        QTRY_VERIFY(!vigil_->Main().AlarmSounding());
        // One host alarming again without a new notice shows that silencing also stops later
        // notices of that host.
        Alarms(2);  // the host stays down: its alarms repeat, quietly
        QVERIFY(!vigil_->Main().AlarmSounding());
        QVERIFY(vigil_->Main().PingTimer().IsOn());
        QVERIFY2(server_->closeRequests.empty(), "the alarm's notice stays");
        QCOMPARE(server_->notices.size(), std::size_t(1));
        vigil_->ClickStart();
    }

    // No Serve here, so nothing on the bus answers the notification calls.
    void withoutAServerTheProgramRunsOnAndSaysSoOnce()
    {
        StartFailingHosts({{1, "10.0.0.1"}, {2, "10.0.0.2"}});
        Alarms(3);
        QTRY_VERIFY(vigil_->Main().AlarmSounding());
        vigil_->ClickStart();
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
        QTest::qWait(100);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(vigil::NoNotificationsPrefix), qPrintable(warnings[0]));
    }

    // A press of start/stop withdraws alarms' notices, never a recovery's:
    // neither one waiting for the server's capabilities nor one queued behind
    // an alarm's notice still on its way, which is closed once it is shown.
    void aRecoveryOnItsWayOutlivesThePressThatWithdrawsTheAlarms()
    {
        Serve(PlainServer);
        const vigil::AlarmNotice alarm{"10.0.0.1", "No response from 10.0.0.1", ""};
        const vigil::AlarmNotice recovery{"10.0.0.1", "Answering again: 10.0.0.1", ""};
        {
            // A connection under its own name, dropped only after the notifier is destroyed at the
            // end of the block.
            vigil::DesktopNotifier notifier(QDBusConnection::connectToBus(busAddress_, "recovery"), nullptr);
            notifier.Show(alarm);
            notifier.ShowRecovery(recovery);
            notifier.CloseAll();
            QTRY_COMPARE(server_->notices.size(), std::size_t(1));
            QCOMPARE(server_->notices[0].summary, QStringLiteral("Answering again: 10.0.0.1"));

            notifier.Show(alarm);
            notifier.ShowRecovery(recovery);
            notifier.CloseAll();
            QTRY_COMPARE(server_->notices.size(), std::size_t(3));
            QCOMPARE(server_->notices[1].summary, QStringLiteral("No response from 10.0.0.1"));
            QCOMPARE(server_->notices[2].summary, QStringLiteral("Answering again: 10.0.0.1"));
            QTRY_COMPARE(server_->closeRequests, std::vector<uint>{server_->notices[1].id});
        }
        QDBusConnection::disconnectFromBus("recovery");
        QVERIFY(warnings.isEmpty());
    }

    void withoutABusNothingIsSentAndOneWarningSaysSo()
    {
        // A bus path that cannot exist; three notices and a close must still give exactly one
        // warning.
        vigil::DesktopNotifier notifier(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no bus"), nullptr);
        for (int i = 0; i < 3; ++i) notifier.Show({"10.0.0.1", "No response from 10.0.0.1", ""});
        notifier.CloseAll();
        QTest::qWait(50);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(vigil::NoNotificationsPrefix), qPrintable(warnings[0]));
        QDBusConnection::disconnectFromBus("no bus");
    }

private:
    vigil::test::PrivateSessionBus bus_;
    QString busAddress_;
    QtMessageHandler previousHandler_ = nullptr;
    std::unique_ptr<VigilHarness> vigil_;
    std::unique_ptr<NotificationServer> server_;
    // How many probes Alarms has released since StartFailingHosts.
    std::size_t probes_ = 0;

    void Serve(const QStringList& capabilities)
    {
        server_ = std::make_unique<NotificationServer>(busAddress_, capabilities);
    }

    // Every host fails at once, held until Alarms lets it answer.
    void StartFailingHosts(const std::vector<HostRow>& hosts)
    {
        // Settings are written before the host list and the first start, so the first probe
        // already uses them.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        for (const HostRow& host : hosts)
            vigil_->probe.SetAnswer(host.address, FakeEchoProbe::Held(FakeEchoProbe::Failure(1)));
        vigil_->WriteHostList(hosts);
        vigil_->Show();
        vigil_->ClickStart();
        probes_ = 0;
    }

    // Lets that many probes fail, each an alarm; the next one waits.
    void Alarms(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Waits until a probe is held and exactly one more probe has been made than released,
            // then lets it fail.
            QTRY_VERIFY(vigil_->probe.Waiting() && vigil_->probe.Probed().size() == probes_ + 1);
            ++probes_;
            vigil_->probe.Release();
        }
        // Ends with the next probe held, so no alarm arrives by itself before the test goes on.
        QTRY_VERIFY(vigil_->probe.Waiting() && vigil_->probe.Probed().size() == probes_ + 1);
    }
};

VIGIL_WINDOWS_TEST_MAIN(DesktopNotificationTest)
#include "DesktopNotificationTest.moc"
