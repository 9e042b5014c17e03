/*
 * Tests the main window's panel icon through a fresh VigilHarness built in init and dropped in
 * cleanup. Each test writes settings and a host list, shows the main window, and drives monitoring
 * with the start button or the icon's menu. The fake probe holds each probe, and Result releases
 * one at a time and waits until the next probe is waiting before it checks the tooltip, so every
 * check matches exactly one result. probes_ counts the probes released so far, and StartTwoHosts
 * resets it before each run. The pictures shown in each state are gathered so the first test can
 * check that no two states share one.
 */
#include "VigilHarness.h"

#include "MainForm/Window/PanelIcon.h"
#include "MainForm/Window/ProbeTimer.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <map>
#include <memory>

using vigil::PanelState;
using namespace vigil::test;

namespace {

// Both are held by the fake probe until Release, so a test decides when each probe's reply or
// failure arrives.
const auto Answers = FakeEchoProbe::Held(FakeEchoProbe::Reply(5));
const auto Fails = FakeEchoProbe::Held(FakeEchoProbe::Failure(1));

}  // namespace

// The monitor's icon in the desktop's panel, as the main window keeps it.
// The offscreen platform has no panel: the icon is made but never shown.
class PanelIconTest : public QObject {
    Q_OBJECT

private slots:
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    // Two rows run the same sequence, once with an audible alarm and once silent; only
    // AlarmSounding is expected to differ between them.
    void thePictureAndTooltipFollowEachResult_data()
    {
        QTest::addColumn<bool>("audible");
        QTest::newRow("audible alarm") << true;
        QTest::newRow("silent alarm") << false;
    }

    void thePictureAndTooltipFollowEachResult()
    {
        QFETCH(bool, audible);
        StartTwoHosts(audible);
        QCOMPARE(ToolTip(), QStringLiteral("Vigil: stopped"));
        const QImage stopped = Picture();
        // Keyed by state, so each state keeps the last picture taken in it; the pairwise check at
        // the end compares these four.
        std::map<PanelState, QImage> seen{{PanelState::Stopped, stopped}};

        vigil_->ClickStart();
        // Each result is checked while the next probe waits: the icon
        // follows within one result.
        Result("10.0.0.1", "Vigil: 1 host answering");
        // With both hosts answering, the picture taken now stands for the Answering state.
        Result("10.0.0.2", "Vigil: 2 hosts answering");
        seen[PanelState::Answering] = Picture();
        vigil_->probe.SetAnswer("10.0.0.2", Fails);
        Result("10.0.0.1", "Vigil: 2 hosts answering");
        Result("10.0.0.2", "Vigil: 1 of 2 hosts failing");
        seen[PanelState::Failing] = Picture();
        QVERIFY(!vigil_->Main().AlarmSounding());
        Result("10.0.0.1", "Vigil: 1 of 2 hosts failing");
        // The second failure in a row raises the alarm, and the tooltip names the failing host.
        Result("10.0.0.2", "Vigil: alarm: No response from 10.0.0.2");
        seen[PanelState::Alarm] = Picture();
        // The sound follows the data row: on for the audible row, off for the silent one.
        QCOMPARE(vigil_->Main().AlarmSounding(), audible);
        // An answer does not silence the alarm; a press of start/stop does.
        vigil_->probe.SetAnswer("10.0.0.2", Answers);
        Result("10.0.0.1", "Vigil: alarm: No response from 10.0.0.2");
        Result("10.0.0.2", "Vigil: alarm: No response from 10.0.0.2");
        // Both hosts answered in the last round, yet the icon stays in the alarm state.
        QCOMPARE(Icon().State(), PanelState::Alarm);

        vigil_->ClickStart();
        // The tooltip turns to stopped while the last probe is still held; the probe is released
        // only at the end of the test.
        QTRY_COMPARE(ToolTip(), QStringLiteral("Vigil: stopped"));
        QCOMPARE(Picture(), stopped);
        // Every ordered pair of distinct states is compared, so any two equal pictures fail the
        // test.
        for (const auto& [state, picture] : seen)
            for (const auto& [other, otherPicture] : seen)
                QVERIFY2(state == other || picture != otherPicture, "two states share a picture");
        vigil_->probe.Release();
    }

    void theMenuStartsAndStopsAsTheButtonDoes()
    {
        StartTwoHosts(true);
        vigil_->probe.SetAnswer("10.0.0.1", Fails);
        vigil_->probe.SetAnswer("10.0.0.2", Fails);
        // Index 0 of the icon's menu is the start/stop action.
        QAction* startStop = Action(0);
        QCOMPARE(startStop->text(), QStringLiteral("Start monitoring"));
        startStop->trigger();
        // The button and the timer change at once on trigger, while the action's text follows
        // later, hence the QTRY at the next check.
        QVERIFY(vigil_->Main().StartButton()->isChecked());
        QVERIFY(vigil_->Main().PingTimer().IsOn());
        QTRY_COMPARE(startStop->text(), QStringLiteral("Stop monitoring"));
        Result("10.0.0.1", "Vigil: 1 of 1 host failing");
        Result("10.0.0.2", "Vigil: 2 of 2 hosts failing");
        Result("10.0.0.1", "Vigil: alarm: No response from 10.0.0.1");
        QVERIFY(vigil_->Main().AlarmSounding());

        startStop->trigger();
        // Stopping silences the alarm immediately, even before the held probe returns.
        QVERIFY(!vigil_->Main().AlarmSounding());
        vigil_->probe.Release();
        // The timer goes off only once the held probe has been released and has returned.
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        QTRY_COMPARE(ToolTip(), QStringLiteral("Vigil: stopped"));
        QCOMPARE(startStop->text(), QStringLiteral("Start monitoring"));

        // Silenced by the press, the alarm is not told again at the next start.
        probes_ = vigil_->probe.Probed().size();
        startStop->trigger();
        // After the restart the first failure shows only the failing state, with the counts
        // started afresh.
        Result("10.0.0.1", "Vigil: 1 of 1 host failing");
        startStop->trigger();
        vigil_->probe.Release();
    }

    void theMenuSilencesTheAlarmAndMonitoringGoesOn()
    {
        StartTwoHosts(true);
        vigil_->probe.SetAnswer("10.0.0.2", Fails);
        // Index 1 of the menu is the silence action; it stays disabled until monitoring starts.
        QAction* silence = Action(1);
        QCOMPARE(silence->text(), QStringLiteral("&Silence alarm"));
        QVERIFY(!silence->isEnabled());
        vigil_->ClickStart();
        QTRY_VERIFY(silence->isEnabled());
        Result("10.0.0.1", "Vigil: 1 host answering");
        Result("10.0.0.2", "Vigil: 1 of 2 hosts failing");
        Result("10.0.0.1", "Vigil: 1 of 2 hosts failing");
        Result("10.0.0.2", "Vigil: alarm: No response from 10.0.0.2");
        QVERIFY(vigil_->Main().AlarmSounding());

        silence->trigger();
        // Silencing ends the sound at once, and the tooltip falls back to the failing count while
        // monitoring continues.
        QVERIFY(!vigil_->Main().AlarmSounding());
        QTRY_COMPARE(ToolTip(), QStringLiteral("Vigil: 1 of 2 hosts failing"));
        // Its alarm repeats at the next two failures, quietly.
        for (int i = 0; i < 2; ++i) {
            Result("10.0.0.1", "Vigil: 1 of 2 hosts failing");
            Result("10.0.0.2", "Vigil: 1 of 2 hosts failing");
        }
        QVERIFY(!vigil_->Main().AlarmSounding());
        QVERIFY(vigil_->Main().PingTimer().IsOn());
        vigil_->ClickStart();
        vigil_->probe.Release();
    }

    void theMenuShowsTheHistoryAndExits()
    {
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        auto& history = vigil_->Windows().HistoryFrm;
        QVERIFY(!history.isVisible());
        // Index 2 shows the history window, and index 4 below is Exit.
        QCOMPARE(Action(2)->text(), QStringLiteral("Show history"));
        Action(2)->trigger();
        QTRY_VERIFY(history.isVisible());

        QCOMPARE(Action(4)->text(), QStringLiteral("Exit"));
        // RunEventLoop runs the lambda inside an event loop and returns that loop's exit code,
        // which must be 0 after Exit.
        const int code = vigil_->RunEventLoop([this] { Action(4)->trigger(); });
        QCOMPARE(code, 0);
        // On exit the history file gets exactly one line, stamped with VigilHarness::Now and ended
        // by CRLF.
        QCOMPARE(vigil_->File("Vigil.his"), std::string(VigilHarness::Now) + " Vigil stopped\r\n");
    }

    void aClickBringsTheMainWindowToTheFront_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimised") << true;
        QTest::newRow("behind another window") << false;
    }

    void aClickBringsTheMainWindowToTheFront()
    {
        QFETCH(bool, minimised);
        vigil_->Show();
        QWidget elsewhere;
        elsewhere.show();
        // Another window is made active first, so the test can see whether a click on the icon
        // raises the main window.
        QApplication::setActiveWindow(&elsewhere);
        QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);
        if (minimised) vigil_->Main().showMinimized();

        // A context click must not raise the window; the 50 ms wait gives it time to do so wrongly
        // before the check.
        emit Icon().Tray().activated(QSystemTrayIcon::Context);
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), &elsewhere);
        // A plain click raises the main window and restores it when minimised, while the history
        // window stays hidden.
        emit Icon().Tray().activated(QSystemTrayIcon::Trigger);
        QTRY_COMPARE(QApplication::activeWindow(), &vigil_->Main());
        QVERIFY(vigil_->Main().isVisible());
        QVERIFY(!vigil_->Main().isMinimized());
        QVERIFY(!vigil_->Windows().HistoryFrm.isVisible());
    }

    void withoutAPanelTheIconIsNeverShown()
    {
        // The offscreen platform reports no system tray, which is the condition this test depends
        // on.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_COMPARE(ToolTip(), QStringLiteral("Vigil: 1 host answering"));
        // The tooltip still follows results, but the icon is never put in the panel.
        QVERIFY(!Icon().InPanel());
        vigil_->ClickStart();
    }

private:
    std::unique_ptr<VigilHarness> vigil_;
    std::size_t probes_ = 0;

    vigil::PanelIcon& Icon() { return *vigil_->Main().StatusIcon(); }
    QString ToolTip() { return Icon().Tray().toolTip(); }
    // Rendered at 22 by 22 into an image, so pictures can be compared pixel for pixel.
    QImage Picture() { return Icon().Tray().icon().pixmap(22, 22).toImage(); }
    // at() expects an index that exists in the menu's action list.
    QAction* Action(int index) { return Icon().Menu()->actions().at(index); }

    // Two hosts that answer, each probe held until Result lets it go;
    // the alarm at the second failure in a row.
    void StartTwoHosts(bool audible)
    {
        // Interval and tries are given as strings; with one try, each failed probe counts as a
        // failure.
        vigil_->WriteSettings([audible](vigil::SettingsValues& s) {
            s.SetPingInterval("20");
            s.SetTries("1");
            s.SetAudibleAlarm(audible);
        });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}});
        vigil_->probe.SetAnswer("10.0.0.1", Answers);
        vigil_->probe.SetAnswer("10.0.0.2", Answers);
        vigil_->Show();
        // A new run starts counting released probes from zero.
        probes_ = 0;
    }

    // Lets the host's waiting probe return; once the next probe waits, the
    // icon tells the tooltip.
    void Result(const std::string& host, const QString& toolTip)
    {
        // Waits until exactly one new probe is pending since the last release, so a stray extra
        // probe fails here instead of shifting later checks.
        QTRY_VERIFY(vigil_->probe.Waiting() && vigil_->probe.Probed().size() == probes_ + 1);
        QCOMPARE(vigil_->probe.Probed().back(), host);
        ++probes_;
        vigil_->probe.Release();
        // Waiting for the next probe to be pending ensures the released result has been handled
        // before the tooltip is compared.
        QTRY_VERIFY(vigil_->probe.Waiting() && vigil_->probe.Probed().size() == probes_ + 1);
        QTRY_COMPARE(ToolTip(), toolTip);
    }
};

VIGIL_WINDOWS_TEST_MAIN(PanelIconTest)
#include "PanelIconTest.moc"
