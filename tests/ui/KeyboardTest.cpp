/*
 * Qt Test cases that work the main window with the keyboard alone: F5 starts, stops and silences
 * the alarm, Ctrl+Tab moves between the grid and the command buttons, and Space presses the start
 * button. They also check the accessible names that assistive tools read. Press sends each key to
 * whichever widget holds the focus, so each case first places the focus by clicking a cell,
 * opening the cell editor with F2 or focusing a named button. It then checks where the focus went
 * or what the start button and probe timer show.
 */
#include "VigilHarness.h"

#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/ProbeTimer.h"
#include "Settings/Window/NumberBox.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace vigil::test;

namespace {

QString AccessibleName(QObject* object)
{
    // Returns "(none)" when the object has no accessible interface, so a comparison fails with a
    // readable value instead of dereferencing null.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)");
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes where a real keyboard user's key would go, so each test checks behaviour from
    // that widget, not from the window.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

bool GridHasFocus(vigil::MonitorGrid* grid)
{
    QWidget* focus = QApplication::focusWidget();
    // A child of the grid, such as the cell editor, also counts as the grid having focus.
    return focus == grid || grid->isAncestorOf(focus);
}

}  // namespace

// The main window worked with the keyboard alone.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    void f5StartsAndStopsFromAnywhereInTheWindow_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("grid") << "grid";
        QTest::newRow("cell editor") << "editor";
        // Names a command button by caption; FocusOn treats it as a button.
        QTest::newRow("a command button") << "Find";
    }

    void f5StartsAndStopsFromAnywhereInTheWindow()
    {
        QFETCH(QString, focus);
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}});
        vigil_->Show();
        FocusOn(focus);

        Press(Qt::Key_F5);
        QVERIFY(vigil_->Main().StartButton()->isChecked());
        // Running is polled, since the grid may switch a little after the button.
        QTRY_VERIFY(vigil_->Main().Grid()->IsRunning());
        // At least one probe for each of the two hosts.
        QTRY_VERIFY(vigil_->probe.Probed().size() >= 2);

        Press(Qt::Key_F5);
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        // The timer is polled because a tick in flight finishes first.
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
        QVERIFY(!vigil_->Main().Grid()->IsRunning());
    }

    void f5IsRefusedWithRowOneEmpty()
    {
        // Row 1 is empty, so F5 must be refused.
        vigil_->WriteHostList({{2, "10.0.0.2"}});
        vigil_->Show();
        vigil_->ClickCell(2, Address);
        Press(Qt::Key_F5);
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        QCOMPARE(AccessibleName(vigil_->Main().StartButton()), QStringLiteral("Start monitoring"));
        // Waits long enough for a timer to have fired if one had started; no probe must have run.
        QTest::qWait(100);
        QVERIFY(!vigil_->Main().PingTimer().IsOn());
        QVERIFY(vigil_->probe.Probed().empty());
    }

    void f5SilencesTheAlarm()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); s.SetTries("0"); });
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Failure(1));
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        Press(Qt::Key_F5);
        QTRY_VERIFY(vigil_->Main().AlarmSounding());
        // The history window shows without taking the focus on a desktop; the
        // offscreen platform activates it all the same.
        QApplication::setActiveWindow(&vigil_->Main());
        QTRY_COMPARE(QApplication::activeWindow(), &vigil_->Main());
        // F5 both silences the alarm and stops monitoring.
        Press(Qt::Key_F5);
        QVERIFY(!vigil_->Main().AlarmSounding());
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
    }

    void ctrlTabLeavesTheGridForTheButtonsAndComesBack_data()
    {
        QTest::addColumn<Qt::Key>("back");
        QTest::addColumn<Qt::KeyboardModifiers>("backModifiers");
        QTest::newRow("Ctrl+Shift+Tab") << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+Backtab") << Qt::Key_Backtab << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
        // From the start button, plain Ctrl+Tab also leads back to the grid.
        QTest::newRow("Ctrl+Tab") << Qt::Key_Tab << Qt::KeyboardModifiers(Qt::ControlModifier);
    }

    void ctrlTabLeavesTheGridForTheButtonsAndComesBack()
    {
        QFETCH(Qt::Key, back);
        QFETCH(Qt::KeyboardModifiers, backModifiers);
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        auto* grid = vigil_->Main().Grid();
        vigil_->ClickCell(1, Address);
        // Plain Tab moves to the Location column and stays inside the grid.
        Press(Qt::Key_Tab);
        QVERIFY(GridHasFocus(grid));
        QCOMPARE(grid->currentIndex().column(), int(Location));

        // Ctrl+Tab leaves the grid for the start button; Tab and Shift+Tab then move between the
        // buttons.
        Press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), vigil_->Main().StartButton());
        Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), vigil_->Button("Settings"));
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), vigil_->Main().StartButton());

        Press(back, backModifiers);
        QVERIFY(GridHasFocus(grid));
        // Coming back keeps the grid's current column where it was.
        QCOMPARE(grid->currentIndex().column(), int(Location));
        // Ctrl+Shift+Backtab from the grid also reaches the start button.
        Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), vigil_->Main().StartButton());
    }

    void spacePressesTheStartButtonReachedByCtrlTab()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("25"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->ClickCell(1, Address);
        // Ctrl+Tab from a grid cell lands on the start button, where Space presses it.
        Press(Qt::Key_Tab, Qt::ControlModifier);
        Press(Qt::Key_Space);
        QVERIFY(vigil_->Main().StartButton()->isChecked());
        QTRY_VERIFY(!vigil_->probe.Probed().empty());
        Press(Qt::Key_Space);
        QVERIFY(!vigil_->Main().StartButton()->isChecked());
        QTRY_VERIFY(!vigil_->Main().PingTimer().IsOn());
    }

    void theStartButtonIsNamedForWhatItDoesNext()
    {
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        QToolButton* button = vigil_->Main().StartButton();
        // The name tells what a press will do next: start while stopped, stop while running.
        QCOMPARE(AccessibleName(button), QStringLiteral("Start monitoring"));
        Press(Qt::Key_F5);
        QCOMPARE(AccessibleName(button), QStringLiteral("Stop monitoring"));
        Press(Qt::Key_F5);
        QCOMPARE(AccessibleName(button), QStringLiteral("Start monitoring"));
    }

    void theGridButtonsAndNumberBoxesAreNamedFromTheirCaptions()
    {
        auto& settings = vigil_->Windows().SettingsFrm;
        const std::pair<QObject*, QString> expected[] = {
            {vigil_->Main().Grid(), "Hosts"},
            {vigil_->Button("Settings"), "Settings"},
            {vigil_->Button("Clear"), "Clear"},
            {vigil_->Button("Find"), "Find"},
            {vigil_->Button("About"), "About"},
            {vigil_->Button("Exit"), "Exit"},
            {settings.AlarmTreshold()->Edit(), "Alarm treshold"},
            {settings.Tries()->Edit(), "Alarm after"},
            {settings.PingInterval()->Edit(), "Pinginterval"},
        };
        // Each name is expected exactly as the matching caption reads, for the grid, the command
        // buttons and the three number boxes' edits in the settings window.
        for (const auto& [object, name] : expected) QCOMPARE(AccessibleName(object), name);
    }

private:
    std::unique_ptr<VigilHarness> vigil_;

    void FocusOn(const QString& where)
    {
        // Both grid and editor start from row 1's Location cell; F2 then opens the editor, which
        // must be a QLineEdit.
        if (where == "grid" || where == "editor") vigil_->ClickCell(1, Location);
        if (where == "editor") {
            Press(Qt::Key_F2);
            QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        }
        // For any other string, focuses the button whose caption matches, if Button returns one.
        if (QPushButton* button = vigil_->Button(where)) button->setFocus(Qt::TabFocusReason);
    }
};

VIGIL_WINDOWS_TEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
