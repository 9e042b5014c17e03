/*
 * Checks how the program answers requests to end or to save from outside: SIGTERM, SIGHUP, SIGINT
 * and a session's quit, a session's save request, and a second copy started in the same folder.
 * AddRequestRows feeds the same four requests to each ending test, and Request delivers one of
 * them inside the harness's event loop. Each test builds its own VigilHarness and shows it before
 * creating ShutdownRequests on the main window's monitor. RunEventLoop runs the given step and
 * returns the loop's exit code. The second-copy tests pair a SingleCopy, named after the test's
 * process id, with RefuseSecondCopy.
 */
#include "VigilHarness.h"

#include "MainForm/HostListFile.h"
#include "Program/ShutdownRequests.h"
#include "Program/SingleCopy.h"

#include <QLocalSocket>
#include <QMessageBox>
#include <QSessionManager>
#include <QTest>

#include <csignal>
#include <filesystem>

using namespace vigil::test;

namespace {

// 0 for the session's request to quit, as its session manager sends it.
void Request(int signal)
{
    // A real signal is raised in this process, so the handlers installed by ShutdownRequests
    // receive it as they would from outside.
    if (signal != 0) {
        std::raise(signal);
        return;
    }
    // Sent synchronously to the application object, as the session manager's quit arrives.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

// The data rows shared by both ending tests; 0 stands for the session's quit in Request.
void AddRequestRows()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("the session's quit") << 0;
}

}  // namespace

class ShutdownRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void aSignalSavesAsExitDoesAndEndsTheLoop_data() { AddRequestRows(); }

    void aSignalSavesAsExitDoesAndEndsTheLoop()
    {
        QFETCH(int, signal);
        VigilHarness vigil;
        vigil.WriteHostList({{1, "10.0.0.1", "hall"}});
        vigil.Show();
        vigil::ShutdownRequests requests(vigil.Main().Monitor());
        // Every request must end the loop with exit code 0.
        QCOMPARE(vigil.RunEventLoop([signal] { Request(signal); }), 0);
        // The history holds only the stop line, stamped with the harness's fixed time, and the
        // host list has been saved.
        QCOMPARE(vigil.File("Vigil.his"), std::string(VigilHarness::Now) + " Vigil stopped\r\n");
        QVERIFY(vigil.Exists("Vigil.lst"));
    }

    void aFailingSaveStillEndsTheProgram_data() { AddRequestRows(); }

    // Without a box that would wait for a person who has logged out.
    void aFailingSaveStillEndsTheProgram()
    {
        QFETCH(int, signal);
        VigilHarness vigil;
        vigil.Show();
        // A directory named Vigil.lst makes saving the host list fail; the program is still
        // expected to stop and write its stop line.
        std::filesystem::create_directory(vigil.Dir() / "Vigil.lst");
        vigil::ShutdownRequests requests(vigil.Main().Monitor());
        QCOMPARE(vigil.RunEventLoop([signal] { Request(signal); }), 0);
        QCOMPARE(vigil.File("Vigil.his"), std::string(VigilHarness::Now) + " Vigil stopped\r\n");
    }

    void theSessionsSaveRequestSavesBothFilesAndTheProgramRunsOn()
    {
        VigilHarness vigil;
        vigil.WriteHostList({{1, "10.0.0.1", "hall"}});
        vigil.Show();
        // An unsaved comment and a history line that are in memory only, so the save request has
        // something to write.
        vigil.TypeIntoCell(1, Comment, "core switch");
        vigil.history.AddLine("12.05.2024 No response from 10.0.0.7");
        vigil::ShutdownRequests requests(vigil.Main().Monitor());
        auto* manager = qApp->findChild<QSessionManager*>();
        QVERIFY(manager);

        constexpr int EndedByTest = 7;
        const int code = vigil.RunEventLoop([&] {
            // Emits the session's save request directly with the application's own session
            // manager.
            emit qApp->commitDataRequest(*manager);
            // The program must keep running after saving, so the test ends the loop itself with
            // its own exit code.
            QTimer::singleShot(300, &vigil.Main(), [] { QCoreApplication::exit(EndedByTest); });
        });
        QCOMPARE(code, EndedByTest);
        QVERIFY(vigil.Main().isVisible());
        vigil::MonitorTable saved;
        vigil::LoadStringGrid(saved, "Vigil.lst");
        QCOMPARE(saved.Text(Comment, 1), std::string("core switch"));
        QCOMPARE(vigil.File("Vigil.his"), std::string("12.05.2024 No response from 10.0.0.7\r\n"));

        // The session went on; the program ends later with its stop line.
        QCOMPARE(vigil.RunEventLoop([] { Request(SIGTERM); }), 0);
        // The stop line is added after the history saved earlier, not in place of it.
        QVERIFY(vigil.File("Vigil.his").ends_with("10.0.0.7\r\n" + std::string(VigilHarness::Now) + " Vigil stopped\r\n"));
    }

    void aSecondCopyBringsTheWindowToTheFrontAndSaysWhy()
    {
        VigilHarness vigil;
        vigil.Show();
        QWidget other;
        other.show();
        // Another window is made active first, so the second copy's request visibly brings the
        // main window forward.
        QApplication::setActiveWindow(&other);
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        const QString name = QStringLiteral("vigil-test-%1").arg(QCoreApplication::applicationPid());
        vigil::SingleCopy running(name, vigil.Main());

        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Waits until the message box is the active modal widget, then records its title and
            // text and accepts it, so the call below does not wait on a person.
            QTRY_VERIFY(box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            shown = box->windowTitle() + ": " + box->text();
            box->accept();
        });
        // A refused second copy returns a non-zero value.
        QVERIFY(vigil::RefuseSecondCopy(name) != 0);
        QCOMPARE(shown, QStringLiteral("Vigil: Vigil is already running in this folder."));
        QTRY_COMPARE(QApplication::activeWindow(), &vigil.Main());
    }

    // As a notification's click does: the history comes forward too, and a
    // minimised maximised window comes back maximised.
    void aSecondCopyBringsTheHistoryForwardAndKeepsTheWindowMaximised()
    {
        VigilHarness vigil;
        vigil.Show();
        auto& history = vigil.Windows().HistoryFrm;
        history.hide();
        // The window is maximised and minimised together, so restoring must keep it maximised.
        vigil.Main().setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        const QString name = QStringLiteral("vigil-test-%1").arg(QCoreApplication::applicationPid());
        vigil::SingleCopy running(name, vigil.Main());

        // Accepts the message box once it is the active modal widget, so RefuseSecondCopy returns.
        QTimer::singleShot(0, [] {
            QMessageBox* box = nullptr;
            QTRY_VERIFY(box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            box->accept();
        });
        vigil::RefuseSecondCopy(name);
        QTRY_VERIFY(history.isVisible());
        QCOMPARE(vigil.Main().windowState(), Qt::WindowStates(Qt::WindowMaximized));
    }
};

VIGIL_WINDOWS_TEST_MAIN(ShutdownRequestsTest)
#include "ShutdownRequestsTest.moc"
