/*
 * Checks the results file Vigil.db through the program's windows, each test with a fresh harness.
 * The first test keeps results for one answering and one failing host, stops while a probe is
 * held, then opens the file read-only through Database and checks the host rows and the minute
 * sums. The second puts a foreign file at Vigil.db, answers the one box with Ok, and checks that
 * monitoring goes on and the file is left unchanged.
 */
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "MainForm/Window/MonitorGrid.h"
#include "Results/Database.h"

#include <QTest>

using namespace vigil::test;

// The results kept in Vigil.db through the program's windows: rows written
// while monitoring, and a file that is not Vigil's told in one box while
// monitoring goes on.
class ResultsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    void recordingOnWritesEachHostsMinutesAtStop()
    {
        vigil_->WriteHostList({{1, "10.0.0.1", "hall"}, {2, "10.0.0.2"}});
        vigil_->WriteSettings([](vigil::SettingsValues& values) {
            values.SetKeepResults(true);
            values.SetPingInterval("20");
        });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        vigil_->probe.SetAnswer("10.0.0.2", FakeEchoProbe::Failure(1));
        vigil_->Show();
        vigil_->ClickStart();
        // Six probes means about three rounds of the two hosts have been recorded.
        QTRY_VERIFY(vigil_->probe.Probed().size() >= 6);
        // Stopped while a probe waits for its answer.
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Held(FakeEchoProbe::Reply(3)));
        QTRY_VERIFY(vigil_->probe.Waiting());
        vigil_->ClickStart();
        // The probe in flight ends before monitoring does, and its result
        // is kept with the rest.
        vigil_->probe.Release();
        // The grid stops running only after the released probe has returned.
        QTRY_VERIFY(!vigil_->Main().Grid()->IsRunning());
        const std::string path = (vigil_->Dir() / "Vigil.db").string();
        QVERIFY(std::filesystem::exists(path));
        vigil_->Windows().Results.Finish();
        vigil::Database db(path, vigil::Database::Mode::ReadOnly);
        // Each address has exactly one row in hosts.
        QCOMPARE(db.QueryInt("SELECT count(*) FROM hosts WHERE address IN ('10.0.0.1', '10.0.0.2')"), 2);
        // The host in the hall answered every probe sent to it, so the two sums are equal.
        QCOMPARE(db.QueryInt("SELECT sum(answered) FROM minutes JOIN hosts ON hosts.id = minutes.host WHERE location = 'hall'"),
                 db.QueryInt("SELECT sum(sent) FROM minutes JOIN hosts ON hosts.id = minutes.host WHERE location = 'hall'"));
        // The failing host's minutes record no answers at all.
        QCOMPARE(db.QueryInt("SELECT sum(answered) FROM minutes JOIN hosts ON hosts.id = minutes.host WHERE address = '10.0.0.2'"), 0);
    }

    void aFileNotVigilsIsToldInOneBoxAndMonitoringGoesOn()
    {
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->WriteSettings([](vigil::SettingsValues& values) {
            values.SetKeepResults(true);
            values.SetPingInterval("20");
        });
        WriteFile(vigil_->Dir() / "Vigil.db", "my notes\n");
        vigil_->Show();
        SeenBox seen;
        // The next box is recorded into seen and answered with Ok.
        AnswerNextBox(&seen, QMessageBox::Ok);
        vigil_->ClickStart();
        QTRY_VERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Vigil"));
        QCOMPARE(seen.text, QStringLiteral("Vigil.db is not Vigil's results file; it is left as it is and results are not kept."));
        const auto probed = vigil_->probe.Probed().size();
        // More than three further probes after the box show that monitoring went on.
        QTRY_VERIFY(vigil_->probe.Probed().size() > probed + 3);
        QVERIFY(!QApplication::activeModalWidget());  // one box only
        vigil_->ClickStart();
        // The foreign file keeps its exact contents.
        QCOMPARE(vigil_->File("Vigil.db"), std::string("my notes\n"));
    }

private:
    std::unique_ptr<VigilHarness> vigil_;
};

VIGIL_WINDOWS_TEST_MAIN(ResultsStoreTest)

#include "ResultsStoreTest.moc"
