/*
 * Qt Test cases for the history window, each run against a fresh VigilHarness built in init and
 * dropped in cleanup. A case writes its input files (the history file Vigil.his, settings, a host
 * list) and shows the main window. It then opens the history by double-clicking the monitor grid,
 * or lets a failing probe open it. Finally it compares the harness's history text with what the
 * memo widget shows. Message boxes are answered ahead of time by AnswerNextBox, which records the
 * box it met in a SeenBox, so the answer is armed before the click that raises the box.
 */
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "MainForm/Window/MonitorGrid.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>

using vigil::THistoryFrm;
using namespace vigil::test;

namespace {

// count lines "line 1" ... "line <count>", each ended by CR LF; the line
// at blankAt (from 1) left empty.
std::string NumberedLines(int count, int blankAt = 0)
{
    std::string text;
    for (int line = 1; line <= count; ++line)
        text += (line == blankAt ? std::string() : "line " + std::to_string(line)) + "\r\n";
    return text;
}

bool IsReddish(QColor c)
{
    // A pixel counts as red only when red is at least 160 and green and blue are both at most 90:
    // (200, 40, 40) counts, (200, 120, 40) does not.
    return c.red() >= 160 && c.green() <= 90 && c.blue() <= 90;
}

int CountReddish(QWidget* widget)
{
    // Renders the widget into an image and counts its red pixels; zero means no red text is drawn
    // anywhere in the widget.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += IsReddish(image.pixelColor(x, y));
    return count;
}

}  // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Every test gets its own harness, and cleanup destroys it, so no window, file or probe answer
    // carries over to the next test.
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    void showingKeepsTheNewest500LinesWhenThe501stHoldsText_data()
    {
        QTest::addColumn<std::string>("file");
        QTest::addColumn<std::string>("shown");
        // At exactly 500 lines nothing is dropped.
        QTest::newRow("500 lines") << NumberedLines(500) << NumberedLines(500);
        QTest::newRow("501 lines") << NumberedLines(501) << NumberedLines(501).substr(std::string("line 1\r\n").size());
        const std::string blank501st = NumberedLines(502, 501);
        QTest::newRow("502 lines, the 501st empty") << blank501st << blank501st;
    }

    void showingKeepsTheNewest500LinesWhenThe501stHoldsText()
    {
        QFETCH(std::string, file);
        QFETCH(std::string, shown);
        vigil::test::WriteFile("Vigil.his", file);
        vigil_->Show();
        // Before the window opens, the history holds the file unchanged; trimming happens only
        // when it is shown.
        QCOMPARE(vigil_->history.Text(), file);

        DoubleClickGrid();
        QTRY_VERIFY(History().isVisible());
        QCOMPARE(vigil_->history.Text(), shown);
        // The text ends in a line end, so the document has one empty block after the last line,
        // hence LineCount plus one.
        QCOMPARE(Memo()->document()->blockCount(), int(vigil_->history.LineCount()) + 1);
        // The memo's first block must be the history's first line, which shows the memo was
        // trimmed the same way.
        QCOMPARE(Memo()->document()->firstBlock().text().toStdString(), vigil_->history.Lines().front());
    }

    void clearAsksFirstAndLeavesTheFile_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("No") << QMessageBox::No;
        QTest::newRow("Yes") << QMessageBox::Yes;
    }

    void clearAsksFirstAndLeavesTheFile()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const std::string file = NumberedLines(3);
        vigil::test::WriteFile("Vigil.his", file);
        vigil_->Show();
        DoubleClickGrid();
        QTRY_VERIFY(History().isVisible());

        SeenBox seen;
        // Armed before the click, so the confirmation box is answered as soon as it appears.
        AnswerNextBox(&seen, answer);
        ClickHistoryButton("Clear");
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Confirm"));
        QCOMPARE(seen.text, QStringLiteral("Clear History?"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        // Yes empties the history in memory and No keeps it unchanged.
        const std::string expected = answer == QMessageBox::Yes ? std::string() : file;
        QCOMPARE(vigil_->history.Text(), expected);
        QCOMPARE(Memo()->toPlainText().isEmpty(), expected.empty());
        // Either way the file on disk keeps its three lines: Clear only changes the text in
        // memory.
        QCOMPARE(vigil_->File("Vigil.his"), file);

        // Closing the window must not bring back the cleared text or write anything else into it.
        ClickHistoryButton("Close");
        QVERIFY(!History().isVisible());
        QCOMPARE(vigil_->history.Text(), expected);
    }

    void textTurnsRedAtStartUpUnlessLoadingFails_data()
    {
        QTest::addColumn<bool>("loadable");
        QTest::newRow("history loaded") << true;
        QTest::newRow("history file unreadable") << false;
    }

    void textTurnsRedAtStartUpUnlessLoadingFails()
    {
        QFETCH(bool, loadable);
        // Text is set while the program has not started up yet, so the window is shown before any
        // loading has happened.
        vigil_->history.SetText("XXXXXXXX XXXXXXXX\r\n");
        History().show();
        QVERIFY(QTest::qWaitForWindowExposed(&History()));
        // Before start-up the memo draws no red pixel at all.
        QCOMPARE(CountReddish(Memo()), 0);
        History().hide();

        SeenBox seen;
        if (loadable)
            vigil::test::WriteFile("Vigil.his", "XXXXXXXX XXXXXXXX\r\n");
        else
            std::filesystem::create_directory(vigil_->Dir() / "Vigil.his");
        if (!loadable) AnswerNextBox(&seen, QMessageBox::Ok);
        vigil_->Show();
        // A box is seen only in the failing case.
        QTRY_COMPARE(seen.seen, !loadable);
        if (!loadable) QCOMPARE(seen.text, QStringLiteral("Cannot open file Vigil.his."));

        DoubleClickGrid();
        QTRY_VERIFY(History().isVisible());
        // After a successful load the memo text is drawn in red; after a failed load it is not.
        QCOMPARE(CountReddish(Memo()) > 0, loadable);
    }

    void anAlarmShowsTheWindowBesideTheRunningMonitor()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(History().isVisible());
        // Both lines carry the harness's fixed time stamp, Now.
        QCOMPARE(vigil_->history.Text(), std::string(VigilHarness::Now) + " Vigil started\r\n" +
                                             VigilHarness::Now + " No response from 10.0.0.1\r\n");
        // Two lines plus the empty block after the final line end.
        QCOMPARE(Memo()->document()->blockCount(), 3);
        // The alarm raises no modal box that would stop monitoring.
        QVERIFY(!QApplication::activeModalWidget());
        // The offscreen platform gives the focus to every window shown, so
        // where the focus goes is not checked here (but see below).
        const auto probes = vigil_->probe.Probed().size();
        // More than two further probes prove monitoring keeps running after the history window
        // shows.
        QTRY_VERIFY(vigil_->probe.Probed().size() > probes + 2);
    }

    void aRemarkNamingAHostKeepsItsAlarmOutOfTheHistory()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->probe.SetAnswer("10.0.0.2", FakeEchoProbe::Failure(2));
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}});
        vigil_->Show();
        vigil_->ClickStart();
        // Three lines: the start line and one failure line for each host.
        QTRY_VERIFY(vigil_->history.LineCount() == 3);
        QVERIFY(History().isVisible());

        SeenBox seen;
        // Yes is armed so Clear empties the history before the remark is typed.
        AnswerNextBox(&seen, QMessageBox::Yes);
        ClickHistoryButton("Clear");
        const std::string remark = "router 10.0.0.1 is down for repair";
        QTest::keyClicks(Memo(), QString::fromStdString(remark));
        // Typing in the memo goes straight into the history text, with no line end added.
        QCOMPARE(vigil_->history.Text(), remark);
        ClickHistoryButton("Close");

        // The remark ends without a line end: the next line goes on a line of its own.
        const std::string expected = remark + "\r\n" + VigilHarness::Now + " Unable to resolve hostname 10.0.0.2";
        QTRY_COMPARE(vigil_->history.Text(), expected);
        QVERIFY(History().isVisible());
        // The memo shows each CR LF as a plain newline.
        QCOMPARE(Memo()->toPlainText(), QString::fromStdString(expected).replace("\r\n", "\n"));
        const auto probes = vigil_->probe.Probed().size();
        // After more than four further probes of the two hosts, the history has not grown:
        // repeated failures add no line.
        QTRY_VERIFY(vigil_->probe.Probed().size() > probes + 4);
        QCOMPARE(vigil_->history.Text(), expected);
    }

    void aLineAddedIsScrolledIntoSightUnlessTheUserTypesElsewhere_data()
    {
        QTest::addColumn<bool>("typingAtTheTop");
        QTest::newRow("memo not in use") << false;
        QTest::newRow("user typing at the top") << true;
    }

    void aLineAddedIsScrolledIntoSightUnlessTheUserTypesElsewhere()
    {
        QFETCH(bool, typingAtTheTop);
        // 40 lines are more than the memo shows at once, so there is something to scroll.
        vigil::test::WriteFile("Vigil.his", NumberedLines(40));
        vigil_->Show();
        DoubleClickGrid();
        QTRY_VERIFY(History().isActiveWindow());
        Memo()->verticalScrollBar()->setValue(0);
        // Clicking at the memo's top-left corner puts the cursor at position 0 and gives the memo
        // focus; otherwise the main window is activated so the memo loses focus.
        if (typingAtTheTop)
            QTest::mouseClick(Memo()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        else
            vigil_->Main().activateWindow();
        QTRY_COMPARE(Memo()->hasFocus(), typingAtTheTop);

        vigil_->history.AddLine("01.02.2024 10:00:00 No response from 10.0.0.1");
        // The added line is the block before the empty last one.
        const QTextBlock added = Memo()->document()->lastBlock().previous();
        QCOMPARE(added.text(), QStringLiteral("01.02.2024 10:00:00 No response from 10.0.0.1"));
        // The line counts as in sight when its cursor rectangle lies inside the viewport.
        const bool inSight = Memo()->viewport()->rect().contains(Memo()->cursorRect(QTextCursor(added)));
        QCOMPARE(inSight, !typingAtTheTop);
        // While the user types at the top, neither the cursor nor the scroll position moves.
        if (typingAtTheTop) {
            QCOMPARE(Memo()->textCursor().position(), 0);
            QCOMPARE(Memo()->verticalScrollBar()->value(), 0);
        }
    }

    void aDoubleClickBringsTheHistoryUpActiveWithTheFocus()
    {
        vigil_->Show();
        DoubleClickGrid();
        // Open behind the monitor: the double click must bring it up.
        QTRY_VERIFY(History().isActiveWindow());
        // The main window takes activation back, so the second double click has to raise the
        // history again.
        QApplication::setActiveWindow(&vigil_->Main());
        QTRY_VERIFY(vigil_->Main().isActiveWindow());
        DoubleClickGrid();
        QTRY_VERIFY(History().isActiveWindow());
        // The raised history must also give the keyboard focus to the memo.
        QCOMPARE(QApplication::focusWidget(), Memo());
    }

    void anAlarmRaisesTheOpenHistoryButLeavesTheMonitorActive()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        DoubleClickGrid();
        QTRY_VERIFY(History().isActiveWindow());
        QApplication::setActiveWindow(&vigil_->Main());
        QTRY_VERIFY(vigil_->Main().isActiveWindow());
        vigil_->ClickStart();
        // The start line and the failure line.
        QTRY_COMPARE(vigil_->history.LineCount(), std::size_t{2});
        // The history may be raised, but activation stays with the main window.
        QVERIFY(vigil_->Main().isActiveWindow());
    }

private:
    THistoryFrm& History() { return vigil_->Windows().HistoryFrm; }
    QPlainTextEdit* Memo() { return History().History(); }

    void DoubleClickGrid()
    {
        auto* grid = vigil_->Main().Grid();
        // Double-clicks the centre of the cell at model row 2, column 3.
        const QPoint pos = grid->visualRect(grid->model()->index(2, 3)).center();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
    }

    void ClickHistoryButton(const QString& caption)
    {
        // Compares each caption with '&' removed, so accelerator marks do not matter; clicks every
        // match, and does nothing if no button matches.
        for (auto* button : History().findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == caption) QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<VigilHarness> vigil_;
};

VIGIL_WINDOWS_TEST_MAIN(HistoryWindowTest)

#include "HistoryWindowTest.moc"
