/*
 * Drives the whole program through VigilHarness with a fake echo probe that can hold one host's
 * answer, and checks that the window keeps working while that probe waits. During the hold the
 * grid keeps painting and the alarm keeps beeping. Clicks, a Clear, new settings and a refused
 * timer tick are each taken at once but carried out only after the held result is in, in the order
 * given. Exit and SIGTERM wait for a probe whose request is out, but abandon one still in its name
 * lookup. Each test gets a fresh harness from init and drops it in cleanup.
 */
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "MainForm/HostListFile.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/ProbeTimer.h"
#include "Program/ShutdownRequests.h"
#include "Settings/Window/NumberBox.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <csignal>
#include <optional>

using vigil::MonitorTable;
using namespace vigil::test;

namespace {

// The host whose probe waits until the test releases it, then answers.
const std::string Silent = "10.0.0.9";
// Tests compare the Time cell with this number once the held reply is released.
constexpr std::uint32_t SilentReplyTime = 7;

FakeEchoProbe::Answer HeldReply()
{
    return FakeEchoProbe::Held(FakeEchoProbe::Reply(SilentReplyTime));
}

// The longest time between two paint events of a widget that is asked to
// repaint every few milliseconds.
class PaintGapMeter : public QObject {
public:
    // Watches the widget's events and asks it to repaint every 5 ms; the first gap is measured
    // from construction, since last_ starts at 0.
    explicit PaintGapMeter(QWidget* widget) : widget_(widget)
    {
        widget_->installEventFilter(this);
        connect(&ask_, &QTimer::timeout, widget_, qOverload<>(&QWidget::update));
        ask_.start(5);
        clock_.start();
    }

    // The time since the last paint counts as a gap too, so a widget that stops painting near the
    // end still shows a long gap.
    qint64 LongestGap() const { return std::max(longest_, clock_.elapsed() - last_); }
    int Paints() const { return paints_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++paints_;
        }
        // Returning false lets the paint go on to the widget; the meter only watches.
        return false;
    }

private:
    QWidget* widget_;
    QTimer ask_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int paints_ = 0;
};

// What the user does while the probe waits.
enum class Command { ClearYes, Stop, StopThenStart };

}  // namespace

// Needed for Command to be a column of QTest data.
Q_DECLARE_METATYPE(Command)

class NeverFrozenTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        vigil_ = std::make_unique<VigilHarness>();
        // A 25 ms interval makes the timer fire many times while a probe is held; the first test
        // expects the alarm sounding after a single failure of 10.0.0.1.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        // Silent's probe is held in every test unless the test sets another answer first.
        vigil_->probe.SetAnswer(Silent, HeldReply());
    }

    void cleanup() { vigil_.reset(); }

    void windowPaintsAndAlarmBeepsWhileAProbeWaits()
    {
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, Silent}});
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());
        QVERIFY(vigil_->Main().AlarmSounding());

        auto* alarmTimer = vigil_->Main().findChild<QTimer*>("AlarmTimer");
        QSignalSpy beeps(alarmTimer, &QTimer::timeout);
        PaintGapMeter meter(vigil_->Main().Grid()->viewport());
        // At an update every 5 ms, the checks below ask for at least 10 paints, no gap of 500 ms
        // and at least 5 beeps in this second.
        QTest::qWait(1000);
        const qint64 longestGap = meter.LongestGap();
        qInfo("paints: %d, longest gap between paints: %lld ms, beeps: %lld", meter.Paints(), longestGap,
              static_cast<long long>(beeps.count()));

        // A window that waited on the probe would not paint for the whole
        // second; a busy machine may hold a paint back for a fraction of it.
        QVERIFY(vigil_->probe.Waiting());
        QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
        QVERIFY(meter.Paints() >= 10);
        QVERIFY(beeps.count() >= 5);
        // The probe timer went on ticking; no tick began beside the waiting one.
        QCOMPARE(vigil_->probe.Probed().size(), std::size_t(2));
        QCOMPARE(vigil_->Main().Grid()->viewport()->cursor().shape(), Qt::BusyCursor);

        // A press of the button is heard at once; the stop follows the tick.
        vigil_->ClickStart();
        QVERIFY(!vigil_->Main().AlarmSounding());
        QVERIFY(vigil_->probe.Waiting());
        vigil_->probe.Release();
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
        // Row 2 shows the released reply of 7: the result is written even though stop was pressed
        // during the wait.
        QCOMPARE(vigil_->Cell(Time, 2), std::to_string(SilentReplyTime));
        QVERIFY(!vigil_->Main().AlarmSounding());
        QCOMPARE(vigil_->Main().Grid()->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void commandsGivenWhileAProbeWaitsFollowItsResultInOrder_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("running");
        QTest::addColumn<std::string>("address");
        QTest::addColumn<std::string>("historyEnd");
        const std::string started = std::string(VigilHarness::Now) + " Vigil started\r\n";
        const std::string cleared = std::string(VigilHarness::Now) + " Vigil cleared\r\n";
        // Clear empties the grid, so its Address cell is expected empty and the history gains the
        // cleared line; Stop leaves the timer off with the address kept; Stop then Start ends
        // running again, the history ending on the started line.
        QTest::newRow("Clear answered Yes") << Command::ClearYes << true << std::string() << started + cleared;
        QTest::newRow("Stop") << Command::Stop << false << Silent << started;
        QTest::newRow("Stop, then start") << Command::StopThenStart << true << Silent << started;
    }

    void commandsGivenWhileAProbeWaitsFollowItsResultInOrder()
    {
        QFETCH(Command, command);
        QFETCH(bool, running);
        QFETCH(std::string, address);
        QFETCH(std::string, historyEnd);
        // A timer always due: the next tick is ready the moment the waiting one ends.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("1"); });
        vigil_->WriteHostList({{1, Silent}});
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());

        SeenBox seen;
        if (command == Command::ClearYes) {
            AnswerNextBox(&seen, QMessageBox::Yes);
            vigil_->Click("Clear");
        } else {
            vigil_->ClickStart();
            if (command == Command::StopThenStart) vigil_->ClickStart();
        }
        // After 100 ms nothing has been carried out yet: the grid still holds Silent and still
        // counts as running.
        QTest::qWait(100);
        QCOMPARE(vigil_->Cell(Address, 1), Silent);
        QVERIFY(vigil_->Main().Grid()->IsRunning());

        vigil_->probe.Release();
        switch (command) {
        case Command::ClearYes:
            // The Clear question appears only once the held result is in.
            QTRY_VERIFY(seen.seen);
            break;
        case Command::Stop:
            QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
            // The result is in, and no other probe follows.
            QCOMPARE(vigil_->Cell(Time, 1), std::to_string(SilentReplyTime));
            QTest::qWait(200);
            // With a 1 ms interval, 200 ms would give many ticks; a single probe shows that none
            // began after the stop.
            QCOMPARE(vigil_->probe.Probed().size(), std::size_t(1));
            break;
        case Command::StopThenStart:
            QTRY_VERIFY(vigil_->probe.Probed().size() == 2 && vigil_->probe.Waiting());
            // The new run's reset came after the result.
            QCOMPARE(vigil_->Cell(Time, 1), std::string());
            break;
        }
        QTRY_VERIFY(vigil_->history.Text().ends_with(historyEnd));
        QCOMPARE(vigil_->Main().PingTimer().IsOn(), running);
        QCOMPARE(vigil_->Cell(Address, 1), address);
        QCOMPARE(seen.seen, command == Command::ClearYes);
    }

    // A probe that outlasts the interval: the timer's tick refused while it
    // waits begins the next probe the moment it ends.
    void aTickMissedWhileAProbeWaitsBeginsTheNextProbeAsItEnds()
    {
        vigil_->WriteHostList({{1, Silent}});
        vigil_->Show();
        auto& timer = vigil_->Main().PingTimer();
        QSignalSpy ticks(&timer, &vigil::ProbeTimer::timeout);
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());
        const auto ticksBeforeTheMiss = ticks.count();
        // Waits for at least one tick to arrive while the probe is held, so a tick has surely been
        // refused.
        QTRY_VERIFY(ticks.count() > ticksBeforeTheMiss);

        // The timer falls silent: only the missed tick can begin a probe now.
        timer.SetOn(false);
        // The next probe answers at once with 1, which tells it apart from the held reply's 7.
        vigil_->probe.SetAnswer(Silent, FakeEchoProbe::Reply(1));
        vigil_->probe.Release();
        QTRY_COMPARE(vigil_->probe.Probed().size(), std::size_t(2));
        QTRY_COMPARE(vigil_->Cell(Time, 1), std::string("1"));
        QTest::qWait(100);
        // However many ticks were refused during the wait, they give only one further probe.
        QCOMPARE(vigil_->probe.Probed().size(), std::size_t(2));
    }

    void settingsAppliedWhileAProbeWaitsReachTheProbeAfterIt()
    {
        vigil_->probe.SetAnswer(Silent, FakeEchoProbe::Reply(1));
        vigil_->WriteHostList({{1, Silent}});
        vigil_->Show();
        // 3000 is the timeout before any change; the alarm threshold typed below reaches the probe
        // as its timeout.
        QCOMPARE(vigil_->probe.TimeOut(), 3000);
        vigil_->ClickStart();
        auto& dialog = vigil_->Windows().SettingsFrm;
        bool appliedLate = false;
        // Set up before the Settings click below, which opens the dialog; the lambda runs while
        // the dialog is modal.
        vigil::test::WhenModal(&dialog, [&] {
            // The probe cycle goes on under the open dialog.
            vigil_->probe.SetAnswer(Silent, HeldReply());
            QTRY_VERIFY(vigil_->probe.Waiting());
            QLineEdit* threshold = dialog.AlarmTreshold()->Edit();
            threshold->selectAll();
            QTest::keyClicks(threshold, "1500");
            for (auto* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "&Apply") QTest::mouseClick(button, Qt::LeftButton);
            QTest::qWait(50);
            // Recorded here and checked after the dialog closes: a timeout of 3000 means Apply did
            // not reach the probe during the wait.
            appliedLate = vigil_->probe.TimeOut() == 3000;
            vigil_->probe.Release();
            QTRY_COMPARE(vigil_->probe.TimeOut(), 1500);
        });
        vigil_->Click("Settings");
        QVERIFY(appliedLate);
        // No probe began while another still waited.
        QVERIFY(!vigil_->probe.Overlapped());
    }

    void exitWaitsForTheProbeInFlightButNotForItsNameLookup_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<bool>("inLookup");
        QTest::newRow("Exit, request sent: its result and alarm are saved") << false << false;
        QTest::newRow("Exit, name lookup: abandoned, the row keeps its old result") << false << true;
        QTest::newRow("SIGTERM, request sent") << true << false;
        QTest::newRow("SIGTERM, name lookup") << true << true;
    }

    void exitWaitsForTheProbeInFlightButNotForItsNameLookup()
    {
        QFETCH(bool, bySignal);
        QFETCH(bool, inLookup);
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetTries("0"); });
        // Row 1 carries two more fields; row 2 shows the rest of the list is saved unchanged.
        vigil_->WriteHostList({{1, Silent, "hall", "12"}, {2, "10.0.0.2"}});
        const auto failure = FakeEchoProbe::Failure(1);
        // HeldInLookup holds the probe in its name lookup, Held after its request is out; once
        // released, either ends in failure.
        vigil_->probe.SetAnswer(Silent, inLookup ? FakeEchoProbe::HeldInLookup(failure) : FakeEchoProbe::Held(failure));
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());

        // Exists across RunEventLoop, while the SIGTERM rows raise the signal.
        vigil::ShutdownRequests requests(vigil_->Main().Monitor());
        const int code = vigil_->RunEventLoop([&] {
            if (bySignal)
                std::raise(SIGTERM);
            else
                vigil_->Click("Exit");
            // The release comes 300 ms after the exit request, so in the request-sent rows the
            // exit has to wait for it.
            QTimer::singleShot(300, &vigil_->Main(), [&] { vigil_->probe.Release(); });
        });
        QCOMPARE(code, 0);
        // In the lookup rows the exit did not wait, so the fake probe is still held; it is
        // released afterwards so it can end.
        QCOMPARE(vigil_->probe.Waiting(), inLookup);
        vigil_->probe.Release();

        MonitorTable saved;
        vigil::LoadStringGrid(saved, "Vigil.lst");
        QCOMPARE(saved.Text(Address, 1), Silent);
        QCOMPARE(saved.Text(Date, 1), std::string(VigilHarness::Now));
        // "> 3000" is the failure against the 3000 ms timeout; the lookup rows never wrote a
        // result.
        QCOMPARE(saved.Text(Time, 1), inLookup ? std::string() : std::string("> 3000"));
        QCOMPARE(saved.Text(Address, 2), std::string("10.0.0.2"));
        const std::string alarm = std::string(VigilHarness::Now) + " No response from " + Silent + "\r\n";
        const std::string stopped = std::string(VigilHarness::Now) + " Vigil stopped\r\n";
        // The alarm line comes before the stopped line only when the failed result was taken in.
        QCOMPARE(vigil_->File("Vigil.his").ends_with(alarm + stopped), !inLookup);
        QVERIFY(vigil_->File("Vigil.his").ends_with(stopped));
    }

private:
    std::unique_ptr<VigilHarness> vigil_;
};

VIGIL_WINDOWS_TEST_MAIN(NeverFrozenTest)

#include "NeverFrozenTest.moc"
