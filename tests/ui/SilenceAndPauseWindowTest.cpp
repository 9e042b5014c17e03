// Living with alarms in the main window: Esc silences the bell while
// monitoring goes on, and the table's context menu pauses and resumes the
// hosts of the row it opened on, or of the selected rows.
#include "VigilHarness.h"

#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/MonitorTableModel.h"
#include "MainForm/Window/ProbeTimer.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace vigil::test;

namespace {

// The first action of menu whose text is caption.
QAction* ActionOf(QMenu* menu, const QString& caption)
{
    // Compares the full text, with any '&' in it, so callers pass captions such as "&Pause".
    for (QAction* action : menu->actions())
        if (action->text() == caption) return action;
    // nullptr when no action matches, so the walk in Choose stops there.
    return nullptr;
}

}  // namespace

class SilenceAndPauseWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh harness for each test function keeps hosts, settings and windows separate.
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    void escDuringAnAlarmStopsTheBellWhileProbesAndHistoryGoOn()
    {
        // Tries 0 and a 20 ms interval make the failing host raise the alarm on its first missed
        // reply.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("20"); s.SetTries("0"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}});
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->Main().AlarmSounding());
        const std::string history = vigil_->history.Text();
        QVERIFY(history.find("No response from 10.0.0.1") != std::string::npos);

        // The history window shows the alarm line; the user turns to the main window.
        QApplication::setActiveWindow(&vigil_->Main());
        QTRY_COMPARE(QApplication::activeWindow(), &vigil_->Main());
        // Esc goes to the main window's focused widget, where it must silence the alarm without
        // stopping monitoring.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!vigil_->Main().AlarmSounding());
        const std::size_t probed = vigil_->probe.Probed().size();
        // Six more probes show that monitoring went on after the silence.
        QTRY_VERIFY(vigil_->probe.Probed().size() >= probed + 6);
        QVERIFY(!vigil_->Main().AlarmSounding());
        QVERIFY(vigil_->Main().StartButton()->isChecked());
        // The history is unchanged while the host keeps failing, so the alarm is not logged again.
        QCOMPARE(vigil_->history.Text(), history);
        // Stops monitoring, so no probe is still running when the harness is torn down.
        vigil_->ClickStart();
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
    }

    void escWhileStoppedStaysTheCellEditors()
    {
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->ClickCell(1, Location);
        // F2 opens the cell's editor; the check below confirms that focus is in a QLineEdit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), "hall");
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        // With monitoring stopped, Esc must reach the cell editor and close it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    }

    void theMenuPausesItsRowWhileMonitoringAndTheRowTurnsGrey()
    {
        // AutoSort reorders rows by result, so rows are looked up by address each time rather than
        // kept as numbers.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("20"); s.SetAutoSort(true); });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}});
        vigil_->probe.SetAnswer("10.0.0.3", FakeEchoProbe::Reply(9));
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_COMPARE(vigil_->Cell(Time, 1), std::string("9"));  // Autosort put 10.0.0.3 on top
        const int row = Row("10.0.0.2");

        Choose(row, {"&Pause", "15 minutes"});
        QTRY_VERIFY(vigil_->Table().Paused(Row("10.0.0.2")));
        const std::size_t probed = vigil_->probe.Probed().size();
        QTRY_VERIFY(vigil_->probe.Probed().size() >= probed + 6);
        const std::vector<std::string> all = vigil_->probe.Probed();
        QVERIFY(std::find(all.begin() + static_cast<long>(probed), all.end(), "10.0.0.2") == all.end());

        const QModelIndex time = Model()->index(Row("10.0.0.2"), Time);
        // The model shows "Paused" and an "until ..." date for a timed pause, and greys the row's
        // cells with PausedColor.
        QCOMPARE(time.data().toString(), QStringLiteral("Paused"));
        QVERIFY(Model()->index(Row("10.0.0.2"), Date).data().toString().startsWith("until "));
        QCOMPARE(time.data(Qt::ForegroundRole).value<QColor>(), vigil::PausedColor());
        QCOMPARE(Model()->index(Row("10.0.0.2"), Address).data(Qt::ForegroundRole).value<QColor>(), vigil::PausedColor());
        // The cell keeps its last result.
        QCOMPARE(vigil_->Cell(Time, Row("10.0.0.2")), std::string("1"));

        Choose(Row("10.0.0.2"), {"&Resume"});
        QTRY_VERIFY(!vigil_->Table().Paused(Row("10.0.0.2")));
        const std::size_t resumed = vigil_->probe.Probed().size();
        // After Resume the host must be probed again.
        QTRY_VERIFY(ProbedSince(resumed, "10.0.0.2"));
        // Stops monitoring before the test ends.
        vigil_->ClickStart();
    }

    void theMenuActsOnTheSelectedRowsWhenOpenedOnOneOfThem()
    {
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}, {4, "10.0.0.4"}});
        vigil_->Show();
        // Selects rows 1 and 2 with a click and then a Shift-click on row 2's address cell.
        vigil_->ClickCell(1, Address);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          Grid()->visualRect(Model()->index(2, Address)).center());
        // Row 2 lies inside the selection, so the pause must reach both selected rows and not row
        // 3.
        Choose(2, {"&Pause", "Until resumed"});
        QTRY_VERIFY(vigil_->Table().Paused(1));
        QVERIFY(vigil_->Table().Paused(2));
        QVERIFY(!vigil_->Table().Paused(3));
        QCOMPARE(Model()->index(1, Time).data().toString(), QStringLiteral("Paused"));
        // Until resumed, the row's date stays.
        QCOMPARE(Model()->index(1, Date).data().toString().toStdString(), vigil_->Cell(Date, 1));

        Choose(4, {"&Pause", "1 hour"});  // outside the selection: its own row alone
        QTRY_VERIFY(vigil_->Table().Paused(4));
        QVERIFY(!vigil_->Table().Paused(3));

        // A plain click leaves row 1 alone selected and current, so Resume must free row 1 and
        // leave row 2 paused.
        vigil_->ClickCell(1, Location);  // Shift+F10 on the current row
        Choose(-1, {"&Resume"});
        QTRY_VERIFY(!vigil_->Table().Paused(1));
        QVERIFY(vigil_->Table().Paused(2));
        // Row 5 has no address and must not have been paused.
        QVERIFY(!vigil_->Table().Paused(5) && !vigil_->Table().HasAddress(5));
    }

private:
    std::unique_ptr<VigilHarness> vigil_;

    vigil::MonitorGrid* Grid() { return vigil_->Main().Grid(); }
    // The grid's model is cast to MonitorTableModel to read its display data and colours.
    vigil::MonitorTableModel* Model() { return static_cast<vigil::MonitorTableModel*>(Grid()->model()); }

    // True if host appears among the probes recorded from index from onward.
    bool ProbedSince(std::size_t from, const std::string& host)
    {
        const std::vector<std::string> all = vigil_->probe.Probed();
        return all.size() > from && std::find(all.begin() + static_cast<long>(from), all.end(), host) != all.end();
    }

    // Scans the table's rows from 1 for the row whose address cell equals address; -1 if none
    // does.
    int Row(const std::string& address)
    {
        for (int row = 1; row < vigil::MonitorTable::RowCount; ++row)
            if (vigil_->Cell(Address, row) == address) return row;
        return -1;
    }

    // Opens the table's context menu on the row's address cell, as a right
    // click does (row -1: Shift+F10 on the current row), and chooses the
    // path through its menus.
    void Choose(int row, const QStringList& path)
    {
        bool chosen = false;
        // The context menu opens in its own blocking loop inside the event send below, so a 10 ms
        // timer finds it from within that loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            poll.stop();
            QMenu* at = menu;
            // Walks the submenus named by all but the last entry of path; a missing entry leaves
            // at null and the choice fails.
            for (int i = 0; i + 1 < path.size() && at; ++i) at = ActionOf(at, path[i]) ? ActionOf(at, path[i])->menu() : nullptr;
            QAction* action = at ? ActionOf(at, path.back()) : nullptr;
            // Only an enabled action counts as chosen and is triggered.
            chosen = action && action->isEnabled();
            if (chosen) action->trigger();
            // Closing the top menu ends its loop, so the event send below returns.
            menu->close();
        });
        poll.start(10);
        if (row < 0) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        } else {
            const QPoint at = Grid()->visualRect(Model()->index(row, Address)).center();
            // A mouse-reason context menu event at the centre of the row's address cell, with its
            // global position mapped from the viewport.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(Grid()->viewport(), &event);
        }
        // Stops polling in case no menu ever appeared.
        poll.stop();
        // On failure the message names the menu path that could not be chosen.
        QVERIFY2(chosen, qPrintable(path.join(" / ")));
    }
};

// Supplies main() for this test class through the project's macro.
VIGIL_WINDOWS_TEST_MAIN(SilenceAndPauseWindowTest)
#include "SilenceAndPauseWindowTest.moc"
