/*
 * Qt Test cases for the main window. They cover starting, ticking and stopping the monitor,
 * start-up past failing loads, window size, accelerators, the alarm, Clear, Exit with its save and
 * a failing save, Find, blanking rows without an address, and captions fitting their buttons. Each
 * case builds a fresh VigilHarness, writes settings, the host list Vigil.lst and the history
 * Vigil.his through it, and shows the window. It then drives the window with clicks and keys and
 * checks grid cells, history text and the fake probe's record. Held probe answers let a case
 * freeze a tick and look at the table mid-run.
 */
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "MainForm/HostListFile.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/ProbeTimer.h"
#include "MainForm/Window/TFindDlg.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>

using vigil::MonitorTable;
using namespace vigil::test;

namespace {

// The first and last columns of a grabbed button that hold its caption's
// dark pixels; a caption too wide for the button runs into the button's
// frame, two columns on either side.
std::pair<int, int> CaptionColumns(QWidget* button)
{
    // The top and bottom three pixel rows are skipped, and pixels with lightness below 60 count as
    // caption. With no dark pixel the result is (width, -1).
    const QImage image = button->grab().toImage();
    int first = image.width(), last = -1;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 60) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// The line each start writes, stamped with the harness's fixed time.
const std::string Started = std::string(VigilHarness::Now) + " Vigil started\r\n";

// Hosts in rows 1, 3 and 5 with results of an earlier run.
const std::vector<HostRow> SpreadHosts = {
    {1, "10.0.0.1", "hall", "12", "3"},
    {3, "10.0.0.3", "roof", "> 3000", "4"},
    {5, "10.0.0.5", "cellar", "7", "1"},
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    void startPacksAndResetsTheTableAndProbesRowOne()
    {
        // Rows 1, 3 and 5, with rows 2 and 4 empty, so packing shows.
        vigil_->WriteHostList(SpreadHosts);
        vigil::test::WriteFile("Vigil.his", "old line\r\n");
        // Holding row 1's reply keeps the first tick open while the table is checked.
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Held(FakeEchoProbe::Reply(1)));
        vigil_->Show();
        QCOMPARE(vigil_->history.Text(), std::string("old line\r\n"));

        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());

        QVERIFY(vigil_->Main().StartButton()->isChecked());
        QCOMPARE(vigil_->probe.Probed(), std::vector<std::string>{"10.0.0.1"});
        const std::vector<std::string> addresses = {vigil_->Cell(Address, 1), vigil_->Cell(Address, 2),
                                                    vigil_->Cell(Address, 3), vigil_->Cell(Address, 4)};
        // Start moves the hosts up to rows 1 to 3 and leaves row 4 empty.
        QCOMPARE(addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.5", ""}));
        QCOMPARE(vigil_->Cell(Location, 2), std::string("roof"));
        // Old times are cleared and every tries count is reset to 0.
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(vigil_->Cell(Time, row), std::string());
            QCOMPARE(vigil_->Cell(Tries, row), std::string("0"));
        }
        // The probe in flight has stamped its start time on row 1 only.
        QCOMPARE(vigil_->Cell(Date, 1), std::string(VigilHarness::Now));
        QCOMPARE(vigil_->Cell(Date, 2), std::string());
        // Start replaces the old history text with the start line alone.
        QCOMPARE(vigil_->history.Text(), Started);
    }

    void runningSelectsWholeRowsAndEditsNothingStoppingUndoesIt()
    {
        vigil_->WriteHostList(SpreadHosts);
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Held(FakeEchoProbe::Reply(1)));
        vigil_->Show();
        vigil_->ClickCell(2, Comment);
        // While stopped, clicking a cell opens its editor.
        QVERIFY(vigil_->CellEditorOpens());

        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());
        auto* grid = vigil_->Main().Grid();
        // Running, the row being probed is selected as a whole.
        QVERIFY(grid->selectionModel()->isRowSelected(1, {}));
        vigil_->ClickCell(3, Comment);
        QVERIFY(grid->selectionModel()->isRowSelected(3, {}));
        QVERIFY(!vigil_->CellEditorOpens());
        QTest::keyClicks(grid, "typed");
        // Keys typed into the grid while running change nothing.
        QCOMPARE(vigil_->Cell(Comment, 3), std::string());

        vigil_->probe.Release();
        // The second probe, of row 2, has begun.
        QTRY_COMPARE(vigil_->probe.Probed().size(), std::size_t(2));
        vigil_->ClickStart();
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        // A tick in flight finishes first.
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
        const auto probed = vigil_->probe.Probed().size();
        vigil_->ClickCell(3, Location);
        QVERIFY(!grid->selectionModel()->isRowSelected(3, {}));
        QVERIFY(vigil_->CellEditorOpens());
        // No probe runs after stopping, even 300 ms later.
        QTest::qWait(300);
        QCOMPARE(vigil_->probe.Probed().size(), probed);
    }

    void ticksWriteTheirResultsAndTheSelectionFollowsTheProbe()
    {
        // Tries 5 keeps the failures below the alarm through these five ticks.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("5"); });
        vigil_->WriteHostList(SpreadHosts);
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Held(FakeEchoProbe::Reply(17)));
        vigil_->probe.SetAnswer("10.0.0.3", FakeEchoProbe::Held(FakeEchoProbe::Failure(1)));
        vigil_->probe.SetAnswer("10.0.0.5", FakeEchoProbe::Held(FakeEchoProbe::Failure(2)));
        vigil_->Show();
        vigil_->ClickStart();

        // After row 3 the run wraps to row 1, since row 4 is empty. Each failure adds one to its
        // row's tries: row 2 goes from 1 to 2, while the good row 1 stays at 0.
        const struct { int row; std::string time; std::string tries; int tag; } expected[] = {
            {1, "17", "0", MonitorTable::Black},
            {2, "> 3000", "1", MonitorTable::Red},
            {3, "> 3000", "1", MonitorTable::Red},
            {1, "17", "0", MonitorTable::Black},
            {2, "> 3000", "2", MonitorTable::Red},
        };
        // Each tick's result is checked once the next probe waits: by then it is written.
        for (std::size_t tick = 0; tick <= std::size(expected); ++tick) {
            // Probed holds one address per tick, so tick n waits with n + 1 probes made.
            QTRY_VERIFY(vigil_->probe.Waiting() && vigil_->probe.Probed().size() == tick + 1);
            if (tick > 0) {
                const auto& done = expected[tick - 1];
                QCOMPARE(vigil_->Cell(Time, done.row), done.time);
                QCOMPARE(vigil_->Cell(Tries, done.row), done.tries);
                QCOMPARE(vigil_->Table().Tag(Address, done.row), done.tag);
            }
            // The last pass only checks the final tick's result.
            if (tick == std::size(expected)) break;
            const int row = expected[tick].row;
            QCOMPARE(vigil_->Main().Grid()->currentIndex().row(), row);
            QVERIFY(vigil_->Main().Grid()->selectionModel()->isRowSelected(row, {}));
            // The probed address is the one in the selected row.
            QCOMPARE(vigil_->probe.Probed().back(), vigil_->Cell(Address, row));
            vigil_->probe.Release();
        }
    }

    void startWithRowOneEmptyIsRefused()
    {
        // Hosts only in rows 3 and 5, so start must be refused.
        vigil_->WriteHostList({SpreadHosts[1], SpreadHosts[2]});
        vigil::test::WriteFile("Vigil.his", "old line\r\n");
        vigil_->Show();
        vigil_->ClickStart();
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        QVERIFY(!vigil_->Main().PingTimer().IsOn());
        QTest::qWait(100);
        QVERIFY(vigil_->probe.Probed().empty());
        // A refused start neither packs nor clears the table, nor touches the history, and editing
        // still works.
        QCOMPARE(vigil_->Cell(Address, 3), std::string("10.0.0.3"));
        QCOMPARE(vigil_->Cell(Time, 3), std::string("> 3000"));
        QCOMPARE(vigil_->history.Text(), std::string("old line\r\n"));
        vigil_->ClickCell(3, Comment);
        QVERIFY(vigil_->CellEditorOpens());
    }

    void startUpGoesOnPastAFailingStepAndTheWindowOpensAllTheSame_data()
    {
        QTest::addColumn<bool>("badSettings");
        QTest::addColumn<bool>("shortHostList");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::string>("address1");
        QTest::addColumn<std::string>("history");
        QTest::newRow("all loads") << false << false << QString() << std::string("10.0.0.1")
                                   << std::string("old line\r\n");
        // A bad interval and a short host list are each reported by one box, and start-up then
        // goes on.
        QTest::newRow("interval not a number") << true << false << "'abc' is not a valid integer value."
                                               << std::string("10.0.0.1") << std::string("old line\r\n");
        QTest::newRow("host list cut short") << false << true << "Read beyond end of file."
                                             << std::string("10.0.0.1") << std::string("old line\r\n");
    }

    void startUpGoesOnPastAFailingStepAndTheWindowOpensAllTheSame()
    {
        QFETCH(bool, badSettings);
        QFETCH(bool, shortHostList);
        QFETCH(QString, message);
        QFETCH(std::string, address1);
        QFETCH(std::string, history);
        vigil_->WriteSettings([&](vigil::SettingsValues& s) { s.SetPingInterval(badSettings ? "abc" : "300"); });
        vigil_->WriteHostList(SpreadHosts);
        // Cuts the host list short so reading runs past its end; row 1 is still loaded.
        if (shortHostList) std::filesystem::resize_file(vigil_->Dir() / "Vigil.lst", 2 * 166 + 10);
        vigil::test::WriteFile("Vigil.his", "old line\r\n");

        SeenBox seen;
        if (!message.isEmpty()) AnswerNextBox(&seen, QMessageBox::Ok);
        vigil_->Show();
        QTRY_COMPARE(seen.seen, !message.isEmpty());
        QCOMPARE(seen.text, message);
        QVERIFY(vigil_->Main().isVisible());
        QCOMPARE(vigil_->Cell(Address, 1), address1);
        QCOMPARE(vigil_->history.Text(), history);
        // The expected interval and probe time-out differ when settings fail to load: 50 and -1
        // instead of the written 300 and 3000.
        QCOMPARE(vigil_->Main().PingTimer().Interval(), badSettings ? 50 : 300);
        QCOMPARE(vigil_->probe.TimeOut(), badSettings ? -1 : 3000);
    }

    void windowKeepsItsWidthAndAMinimumHeight_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<int>("height");
        // Whatever is asked, the frame width stays 851, and the height is raised to at least 342.
        QTest::newRow("narrower and too low") << QSize(600, 200) << 342;
        QTest::newRow("wider and taller") << QSize(1200, 700) << 700;
    }

    void windowKeepsItsWidthAndAMinimumHeight()
    {
        QFETCH(QSize, asked);
        QFETCH(int, height);
        vigil_->Show();
        QCOMPARE(vigil_->Main().frameGeometry().width(), 851);
        QVERIFY(vigil_->Main().frameGeometry().height() >= 342);
        // resize sets the client size, so the frame's extra is taken off to ask for a whole frame
        // of the given size.
        const QSize frame = vigil_->Main().frameGeometry().size() - vigil_->Main().size();
        vigil_->Main().resize(asked - frame);
        QTRY_COMPARE(vigil_->Main().frameGeometry().size(), QSize(851, height));
    }

    void buttonsAnswerTheirAccelerators()
    {
        vigil_->Show();
        // Alt+F opens the Find dialog.
        QTest::keyClick(&vigil_->Main(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(vigil_->Main().findChild<vigil::TFindDlg*>());
        auto* dialog = vigil_->Main().findChild<vigil::TFindDlg*>();
        QVERIFY(dialog->isVisible());
        dialog->close();

        SeenBox seen;
        AnswerNextBox(&seen, QMessageBox::No);
        // Activation goes back to the main window after the dialog, so Alt+C reaches it; the
        // confirmation is answered No.
        QApplication::setActiveWindow(&vigil_->Main());
        QTest::keyClick(&vigil_->Main(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(seen.seen);
        QCOMPARE(seen.text, QStringLiteral("Clear all addresses?"));
    }

    void aPressOfTheButtonSilencesTheAlarm()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->Main().AlarmSounding());
        QVERIFY(vigil_->history.Text().ends_with("No response from 10.0.0.1\r\n"));

        // Pressing the start button while the alarm sounds silences it and stops monitoring.
        vigil_->ClickStart();
        QVERIFY(!vigil_->Main().AlarmSounding());
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(1));
        vigil_->ClickStart();
        // With a good reply, the next start logs only its start line and raises no alarm.
        QTRY_COMPARE(vigil_->history.Text(), Started);
        QTest::qWait(100);
        QVERIFY(!vigil_->Main().AlarmSounding());
    }

    void theProbedRowIsScrolledIntoSight()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); });
        std::vector<HostRow> hosts;
        for (int row = 1; row <= 60; ++row) hosts.push_back({row, "10.0.1." + std::to_string(row)});
        vigil_->WriteHostList(hosts);
        // The held reply stops the run at row 45 of 60, far below the first screen.
        vigil_->probe.SetAnswer("10.0.1.45", FakeEchoProbe::Held(FakeEchoProbe::Reply(1)));
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());
        auto* grid = vigil_->Main().Grid();
        const QRect cell = grid->visualRect(grid->model()->index(45, Address));
        QVERIFY(grid->viewport()->rect().contains(cell));
        // While the probe waits, the grid shows a busy cursor.
        QTRY_COMPARE(grid->viewport()->cursor().shape(), Qt::BusyCursor);
    }

    void clearAsksFirst_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("stopped, No") << false << QMessageBox::No;
        QTest::newRow("stopped, Yes") << false << QMessageBox::Yes;
        QTest::newRow("running, No") << true << QMessageBox::No;
        QTest::newRow("running, Yes") << true << QMessageBox::Yes;
    }

    void clearAsksFirst()
    {
        QFETCH(bool, running);
        QFETCH(QMessageBox::StandardButton, answer);
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("50"); });
        vigil_->WriteHostList(SpreadHosts);
        vigil_->Show();
        if (running) {
            vigil_->ClickStart();
            QTRY_VERIFY(!vigil_->probe.Probed().empty());
        }
        // Taken after any start, so only Clear's own effect is compared.
        const std::string historyBefore = vigil_->history.Text();
        const std::string addressBefore = vigil_->Cell(Address, 1);

        SeenBox seen;
        AnswerNextBox(&seen, answer);
        vigil_->Click("Clear");
        QTRY_VERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Confirm"));
        QCOMPARE(seen.text, QStringLiteral("Clear all addresses?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        // The confirmation offers only Yes and No.
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);

        if (answer == QMessageBox::Yes) {
            // Yes appends a cleared line and empties rows 1 to 5.
            QTRY_COMPARE(vigil_->history.Text(), historyBefore + VigilHarness::Now + " Vigil cleared\r\n");
            for (int row = 1; row <= 5; ++row) QCOMPARE(vigil_->Cell(Address, row), std::string());
        } else {
            QCOMPARE(vigil_->Cell(Address, 1), addressBefore);
            QCOMPARE(vigil_->history.Text(), historyBefore);
        }
        // Clearing neither starts nor stops monitoring.
        QCOMPARE(vigil_->Main().PingTimer().IsOn(), running);
    }

    void exitSavesTheTableAndTheHistoryAndEndsTheProgram_data()
    {
        QTest::addColumn<bool>("byClosingTheWindow");
        QTest::newRow("Exit button") << false;
        QTest::newRow("closing the window") << true;
    }

    void exitSavesTheTableAndTheHistoryAndEndsTheProgram()
    {
        QFETCH(bool, byClosingTheWindow);
        vigil_->WriteHostList(SpreadHosts);
        vigil_->Show();
        vigil_->TypeIntoCell(1, Comment, "core switch");

        // RunEventLoop runs the event loop until the program ends and returns its exit code; 0
        // means a normal end.
        const int code = vigil_->RunEventLoop([&] {
            if (byClosingTheWindow)
                vigil_->Main().close();
            else
                vigil_->Click("Exit");
        });
        QCOMPARE(code, 0);

        MonitorTable saved;
        // Loads the saved host list into a fresh table; row 5 keeps its place, since the table was
        // never started and packed.
        vigil::LoadStringGrid(saved, "Vigil.lst");
        QCOMPARE(saved.Text(Comment, 1), std::string("core switch"));
        QCOMPARE(saved.Text(Address, 5), std::string("10.0.0.5"));
        // The history file holds exactly the stopped line.
        QCOMPARE(vigil_->File("Vigil.his"), std::string(VigilHarness::Now) + " Vigil stopped\r\n");
        // Exit writes no Vigil.cfg.
        QVERIFY(!vigil_->Exists("Vigil.cfg"));
    }

    void aFailingSaveKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<bool>("byClosingTheWindow");
        QTest::addColumn<QString>("message");
        QTest::newRow("host list, Exit") << "Vigil.lst" << false << "I/O error 21.";
        QTest::newRow("host list, closing") << "Vigil.lst" << true << "I/O error 21.";
        QTest::newRow("history, Exit") << "Vigil.his" << false << "Stream write error.";
    }

    void aFailingSaveKeepsTheWindowOpen()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, byClosingTheWindow);
        QFETCH(QString, message);
        vigil_->Show();
        // A directory in place of the file makes saving it fail.
        std::filesystem::create_directory(vigil_->Dir() / blocked.toStdString());

        constexpr int EndedByTest = 7;
        SeenBox seen;
        const int code = vigil_->RunEventLoop([&] {
            // Armed inside the loop, so the error box that appears during the exit attempt gets
            // answered.
            AnswerNextBox(&seen, QMessageBox::Ok);
            if (byClosingTheWindow)
                vigil_->Main().close();
            else
                vigil_->Click("Exit");
            // A program that stays open is ended after 200 ms with code 7, so a normal exit (0)
            // fails the comparison.
            QTimer::singleShot(200, &vigil_->Main(), [] { QCoreApplication::exit(EndedByTest); });
        });
        QCOMPARE(code, EndedByTest);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Vigil"));
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QVERIFY(vigil_->Main().isVisible());
    }

    void findSelectsTheFirstMatchingRowOrSaysSo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        // "core" is in row 4's comment and in row 7's address; row 4 comes first.
        QTest::newRow("comment of row 4 before address of row 7") << "core" << 4;
        QTest::newRow("case matters") << "Server" << 2;
        QTest::newRow("part of an address") << "0.0" << 7;
        QTest::newRow("wrong case") << "SERVER" << 0;
        // "12" is only in row 1's time, "SERVER" matches no case, and the caption row is not
        // searched, so all three find nothing.
        QTest::newRow("only in a response time") << "12" << 0;
        QTest::newRow("caption") << "Address" << 0;
    }

    void findSelectsTheFirstMatchingRowOrSaysSo()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        vigil_->WriteHostList({{1, "server1", "", "12"}, {2, "Server2"}, {4, "a"}, {7, "10.0.0.1core"}});
        vigil_->Show();
        vigil_->TypeIntoCell(4, Comment, "core");
        // Row 3 is current, so a failed search can be seen to leave the cursor there.
        vigil_->ClickCell(3, Location);

        vigil_->Click("Find");
        auto* dialog = vigil_->Main().findChild<vigil::TFindDlg*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* edit = dialog->findChild<QLineEdit*>();
        QTest::keyClicks(edit, text);
        auto* grid = vigil_->Main().Grid();
        // Asking again gives the same answer.
        for (int request = 0; request < 2; ++request) {
            SeenBox seen;
            if (row == 0) AnswerNextBox(&seen, QMessageBox::Ok);
            // Return in the edit runs the search; the dialog stays open either way.
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            if (row == 0) {
                QVERIFY(seen.seen);
                QCOMPARE(seen.title, QStringLiteral("Error"));
                QCOMPARE(seen.text, "Could not find \"" + text + "\"");
                QCOMPARE(grid->currentIndex().row(), 3);
            } else {
                QCOMPARE(grid->currentIndex().row(), row);
                // A match puts the cursor on the Location column of the found row.
                QCOMPARE(grid->currentIndex().column(), int(Location));
            }
        }
    }

    void blanksTheCurrentRowWithoutAnAddress_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::string>("location");
        QTest::addColumn<std::string>("tries");
        // Typing a location into a row without an address is undone, and the row stays fully
        // blank.
        QTest::newRow("location of an empty row") << 4 << int(Location) << "hall" << std::string() << std::string();
        QTest::newRow("location of a host") << 1 << int(Location) << "roof" << std::string("roof")
                                             << std::string("3");
        // Erasing row 3's address blanks its location and time but keeps its tries count of 4.
        QTest::newRow("address erased") << 3 << int(Address) << "" << std::string() << std::string("4");
    }

    void blanksTheCurrentRowWithoutAnAddress()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(std::string, location);
        QFETCH(std::string, tries);
        vigil_->WriteHostList(SpreadHosts);
        vigil_->Show();
        vigil_->ClickCell(row, col);
        // F2 opens the editor, Ctrl+A with Delete empties it, and Return commits the typed text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(vigil_->Cell(Location, row), location);
        // Checks again after 150 ms that the blanking stays.
        QTest::qWait(150);
        QCOMPARE(vigil_->Cell(Location, row), location);
        QCOMPARE(vigil_->Cell(Tries, row), tries);
        if (location.empty()) QCOMPARE(vigil_->Cell(Time, row), std::string());
    }

    void captionsStandWithinTheirButtons()
    {
        vigil_->Show();
        for (const QString caption : {"Settings", "Clear", "Find", "About", "Exit"}) {
            QPushButton* button = vigil_->Button(caption);
            const auto [first, last] = CaptionColumns(button);
            // Two columns on either side belong to the button's frame; a caption reaching into
            // them is too wide.
            QVERIFY2(first >= 2 && last <= button->width() - 3,
                     qPrintable(caption + " drawn from column " + QString::number(first) + " to " +
                                QString::number(last) + " of " + QString::number(button->width())));
        }
    }

    void blanksARowWithoutAnAddressWhenTheCursorMovesOntoIt()
    {
        auto hosts = SpreadHosts;
        // Row 4 has no address but a stale location, time and tries.
        hosts.push_back({4, "", "stale", "9", "2"});
        vigil_->WriteHostList(hosts);
        vigil_->Show();
        QCOMPARE(vigil_->Cell(Location, 4), std::string("stale"));
        // Moving the cursor onto row 4 blanks its location and time but keeps its tries; row 3
        // stays as it was.
        vigil_->ClickCell(4, Comment);
        QCOMPARE(vigil_->Cell(Location, 4), std::string());
        QCOMPARE(vigil_->Cell(Time, 4), std::string());
        QCOMPARE(vigil_->Cell(Tries, 4), std::string("2"));
        QCOMPARE(vigil_->Cell(Location, 3), std::string("roof"));
    }

private:
    std::unique_ptr<VigilHarness> vigil_;
};

VIGIL_WINDOWS_TEST_MAIN(MainWindowTest)

#include "MainWindowTest.moc"
