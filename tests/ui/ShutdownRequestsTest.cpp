#include "VigilHarness.h"

#include "MainForm/Window/ShutdownRequests.h"
#include "MainForm/Window/SingleCopy.h"

#include <QLocalSocket>
#include <QMessageBox>
#include <QTest>

#include <csignal>
#include <filesystem>

using namespace vigil::test;

class ShutdownRequestsTest : public QObject {
    Q_OBJECT

private slots:
    void aSignalSavesAsExitDoesAndEndsTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void aSignalSavesAsExitDoesAndEndsTheLoop()
    {
        QFETCH(int, signal);
        VigilHarness vigil;
        vigil.WriteHostList({{1, "10.0.0.1", "hall"}});
        vigil.Show();
        vigil::ShutdownRequests requests(vigil.Main().Monitor());
        QCOMPARE(vigil.RunEventLoop([signal] { std::raise(signal); }), 0);
        QCOMPARE(vigil.File("Vigil.his"), std::string(VigilHarness::Now) + " Vigil stopped\r\n");
        QVERIFY(vigil.Exists("Vigil.lst"));
    }

    void aFailingSaveStillEndsTheProgram()
    {
        VigilHarness vigil;
        vigil.Show();
        std::filesystem::create_directory(vigil.Dir() / "Vigil.lst");
        vigil::ShutdownRequests requests(vigil.Main().Monitor());
        QCOMPARE(vigil.RunEventLoop([] { std::raise(SIGTERM); }), 0);
        QCOMPARE(vigil.File("Vigil.his"), std::string(VigilHarness::Now) + " Vigil stopped\r\n");
    }

    void aSecondCopyBringsTheWindowToTheFrontAndSaysWhy()
    {
        VigilHarness vigil;
        vigil.Show();
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        const QString name = QStringLiteral("vigil-test-%1").arg(QCoreApplication::applicationPid());
        vigil::FrontRequests front(name, vigil.Main());

        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QTRY_VERIFY(box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            shown = box->windowTitle() + ": " + box->text();
            box->accept();
        });
        QVERIFY(vigil::RefuseSecondCopy(name) != 0);
        QCOMPARE(shown, QStringLiteral("Vigil: Vigil is already running in this folder."));
        QTRY_COMPARE(QApplication::activeWindow(), &vigil.Main());
    }
};

VIGIL_WINDOWS_TEST_MAIN(ShutdownRequestsTest)
#include "ShutdownRequestsTest.moc"
