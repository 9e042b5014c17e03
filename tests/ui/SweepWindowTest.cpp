/*
 * Drives the main window in sweep mode, where every host is probed each interval through an
 * InstantTransport, over a three-host list. init writes the settings and hosts before Show so that
 * start-up loads them, then hands the transport to the main form. The test starts a sweep and
 * waits until all three rows show a time of "0". It then checks that the current cell and the
 * arrow cursor hold across several intervals, and stops the sweep.
 */
#include "VigilHarness.h"

#include "ICMP/SweepFakes.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/SweepRunner.h"

#include <QTest>

using vigil::MonitorTable;
using namespace vigil::test;

// The main window probing every host each interval over sockets that
// answer at once.
class SweepWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        vigil_ = std::make_unique<VigilHarness>();
        // The interval is 50 ms, so each 60 ms wait below spans at least one full sweep.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("50"); s.SetAlarmTreshold("200"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}});
        vigil_->Main().UseSweep(transport_);
        vigil_->Show();
        vigil_->settings.SetProbeAllHosts(true);
    }

    // The windows go before the sockets that their sweep uses.
    void cleanup() { vigil_.reset(); }

    void everyHostsResultReachesItsRowAndTheCurrentCellStays()
    {
        vigil_->ClickStart();
        QVERIFY(vigil_->Main().Sweeps()->Draining());
        QTRY_VERIFY(vigil_->Cell(Time, 1) == "0" && vigil_->Cell(Time, 2) == "0" && vigil_->Cell(Time, 3) == "0");
        QVERIFY(!vigil_->Cell(Date, 3).empty());
        // Results arrive through the sweep's transport, so the fake probe records no single
        // probes.
        QVERIFY(vigil_->probe.Probed().empty());
        // Five waits of 60 ms cover about six sweeps, and every refresh must leave row 1 current
        // and keep the arrow cursor.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(60);
            QCOMPARE(vigil_->Main().Grid()->currentIndex().row(), 1);
            QCOMPARE(vigil_->Main().Grid()->viewport()->cursor().shape(), Qt::ArrowCursor);
        }

        vigil_->ClickStart();
        QVERIFY(!vigil_->Main().Sweeps()->Draining());
        QVERIFY(!vigil_->Main().Monitor().Sweeping());
    }

private:
    InstantTransport transport_{true};
    std::unique_ptr<VigilHarness> vigil_;
};

VIGIL_WINDOWS_TEST_MAIN(SweepWindowTest)
#include "SweepWindowTest.moc"
