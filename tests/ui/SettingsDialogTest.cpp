/*
 * Drives the settings dialog through the main window, with a fresh VigilHarness for each test. The
 * tests check what its fields show, what OK, Apply and Default do to the probe, the ping timer and
 * Vigil.cfg, how the number boxes step, and where the controls sit. Almost every interaction runs
 * inside WithDialog, which queues the steps for when the dialog becomes modal, clicks the main
 * window's Settings button and waits until the steps have run. Values are copied out of the lambda
 * and compared after it returns. BoxOf, TypeInto and Arrow reach into a NumberBox, and Button and
 * ClickButton find push buttons by their caption with the '&' removed.
 */
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "Common/ByteFields.h"
#include "MainForm/Window/ProbeTimer.h"
#include "Settings/Window/NumberBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>

using vigil::NumberBox;
using vigil::SettingsValues;
using vigil::TSettingsFrm;
using namespace vigil::test;

namespace {

// Names the three number boxes so data-driven rows can pick one; BoxOf maps each to the dialog's
// accessor.
enum class Box { AlarmTreshold, Tries, PingInterval };
// How a data row steps a number box: a click on an arrow button, or an Up or Down key press in its
// edit.
enum class Step { UpArrow, DownArrow, UpKey, DownKey };

// Returns the dialog's NumberBox for box; the nullptr after the switch is reached only for a value
// outside the enum.
NumberBox* BoxOf(TSettingsFrm& dialog, Box box)
{
    switch (box) {
    case Box::AlarmTreshold: return dialog.AlarmTreshold();
    case Box::Tries: return dialog.Tries();
    case Box::PingInterval: return dialog.PingInterval();
    }
    return nullptr;
}

// Replaces the box's text as a person would: select all, type.
void TypeInto(NumberBox* box, const QString& text)
{
    // Deleting the selection first means an empty text, as in the "empty interval" row, really
    // leaves the box empty, because keyClicks of an empty string types nothing.
    box->Edit()->selectAll();
    QTest::keyClick(box->Edit(), Qt::Key_Delete);
    QTest::keyClicks(box->Edit(), text);
}

// Finds the box's first child tool button with the given arrow type, or nullptr if none has it.
QToolButton* Arrow(NumberBox* box, Qt::ArrowType type)
{
    for (auto* arrow : box->findChildren<QToolButton*>())
        if (arrow->arrowType() == type) return arrow;
    return nullptr;
}

// Turns a stored std::string into a QString byte for byte as Latin-1, so a settings value can be
// compared with a box's text.
QString Shown(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

// Both enums go into QTest::addColumn and QFETCH, which need them registered as meta-types.
Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(Step)

class SettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and each data row, so every case starts with
    // its own harness and folder.
    void init()
    {
        vigil_ = std::make_unique<VigilHarness>();
    }

    // Destroying the harness after each case keeps windows and files from leaking into the next
    // one.
    void cleanup() { vigil_.reset(); }

    void okAppliesSavesAndCloses()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        bool closed = false;
        QStringList shown;
        WithDialog([&] {
            // Captures the fields as the dialog opens; the expected list below is the defaults:
            // threshold 3000, 5 tries, interval 1000, and the check boxes StayOnTop off,
            // AudibleAlarm on, AutoSort off, AlwaysResolve on.
            shown << dialog.AlarmTreshold()->text() << dialog.Tries()->text() << dialog.PingInterval()->text();
            for (auto* box : {dialog.StayOnTop(), dialog.AudibleAlarm(), dialog.AutoSort(), dialog.AlwaysResolve()})
                shown << QString::number(box->isChecked());
            TypeInto(dialog.PingInterval(), "500");
            // Three digits go into Tries, but the stored value is expected to be "15": only two
            // characters are kept.
            TypeInto(dialog.Tries(), "150");
            QTest::mouseClick(dialog.AutoSort(), Qt::LeftButton);
            ClickButton("OK");
            closed = !dialog.isVisible();
        });
        QCOMPARE(shown, (QStringList{"3000", "5", "1000", "0", "1", "0", "1"}));
        QVERIFY(closed);
        QCOMPARE(vigil_->Main().PingTimer().Interval(), 500);
        // 27 bytes is the size of the file holding only the base record; the later settings tests
        // expect it to grow past 27 only when a later setting is stored.
        QCOMPARE(vigil_->File("Vigil.cfg").size(), std::size_t(27));
        SettingsValues stored;
        stored.LoadSettings("Vigil.cfg");
        QCOMPARE(stored.PingInterval(), std::string("500"));
        QCOMPARE(stored.Tries(), std::string("15"));
        QVERIFY(stored.AutoSort());
    }

    // Apply is expected to take effect on the probe's timeout, its AlwaysResolve flag and the
    // timer interval, keep the dialog open and write no file.
    void applyPushesIntoTheTimerAndTheProbeWithoutSaving()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        bool open = false;
        WithDialog([&] {
            TypeInto(dialog.AlarmTreshold(), "1500");
            TypeInto(dialog.PingInterval(), "250");
            QTest::mouseClick(dialog.AlwaysResolve(), Qt::LeftButton);
            ClickButton("Apply");
            open = dialog.isVisible();
        });
        QVERIFY(open);
        QCOMPARE(vigil_->probe.TimeOut(), 1500);
        // AlwaysResolve is on by default, so the one click turns it off.
        QVERIFY(!vigil_->probe.AlwaysResolve());
        QCOMPARE(vigil_->Main().PingTimer().Interval(), 250);
        QVERIFY(!vigil_->Exists("Vigil.cfg"));
    }

    // Every field is changed and every check box toggled, then Default is clicked. AudibleAlarm,
    // toggled from on to off, is expected to stay off; everything else returns to its default.
    void defaultRestoresAllButAudibleAlarm()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QStringList shown;
        bool stayedOnTop = false;
        WithDialog([&] {
            TypeInto(dialog.AlarmTreshold(), "1");
            TypeInto(dialog.Tries(), "2");
            TypeInto(dialog.PingInterval(), "30");
            for (auto* box : {dialog.StayOnTop(), dialog.AudibleAlarm(), dialog.AutoSort(), dialog.AlwaysResolve()})
                QTest::mouseClick(box, Qt::LeftButton);
            // Toggling StayOnTop is expected to change the main window's on-top flag at once,
            // before any button is pressed.
            stayedOnTop = OnTop();
            ClickButton("Default");
            shown << dialog.AlarmTreshold()->text() << dialog.Tries()->text() << dialog.PingInterval()->text();
            for (auto* box : {dialog.StayOnTop(), dialog.AudibleAlarm(), dialog.AutoSort(), dialog.AlwaysResolve()})
                shown << QString::number(box->isChecked());
        });
        QVERIFY(stayedOnTop);
        QCOMPARE(shown, (QStringList{"3000", "5", "1000", "0", "0", "0", "1"}));
        // Default unchecks StayOnTop, and the main window is expected to drop its on-top flag at
        // once as well.
        QVERIFY(!OnTop());
        // The typed "30" never reached the settings values; only arrows, check boxes and Apply or
        // OK are seen to write there.
        QCOMPARE(vigil_->settings.PingInterval(), std::string("1000"));
        // Defaults are neither applied nor saved.
        QCOMPARE(vigil_->Main().PingTimer().Interval(), 1000);
        QCOMPARE(vigil_->probe.TimeOut(), 3000);
        QVERIFY(!vigil_->Exists("Vigil.cfg"));
    }

    // Each row names the box that gets the bad text, the button pressed and the exact message
    // expected.
    void aTextThatIsNoNumberIsShownAndNothingSaved_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("threshold abc, OK") << Box::AlarmTreshold << "abc" << "OK"
                                           << "'abc' is not a valid integer value.";
        QTest::newRow("threshold abc, Apply") << Box::AlarmTreshold << "abc" << "Apply"
                                              << "'abc' is not a valid integer value.";
        QTest::newRow("empty interval, OK") << Box::PingInterval << "" << "OK"
                                            << "'' is not a valid integer value.";
    }

    void aTextThatIsNoNumberIsShownAndNothingSaved()
    {
        QFETCH(Box, box);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, message);
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        SeenBox seen;
        bool open = false;
        QString kept;
        WithDialog([&] {
            // A valid interval goes in first; the final check shows whether it was applied before
            // the failing conversion stopped the rest.
            TypeInto(dialog.PingInterval(), "400");
            TypeInto(BoxOf(dialog, box), text);
            // Arms the answer before the click, so the message box that the click opens is closed
            // with Ok instead of waiting on a person.
            AnswerNextBox(&seen, QMessageBox::Ok);
            ClickButton(button);
            // The message box appears after the click returns, so this waits for it inside the
            // dialog's steps.
            QTRY_VERIFY(seen.seen);
            open = dialog.isVisible();
            kept = BoxOf(dialog, box)->text();
        });
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Vigil"));
        QCOMPARE(seen.text, message);
        QVERIFY(open);
        // The rejected text stays in the box for the user to correct.
        QCOMPARE(kept, text);
        QVERIFY(!vigil_->Exists("Vigil.cfg"));
        // The threshold is converted after the interval, so it stays 3000 in every row, even when
        // only the interval is bad.
        QCOMPARE(vigil_->probe.TimeOut(), 3000);
        // Steps before the failing conversion stay done.
        QCOMPARE(vigil_->Main().PingTimer().Interval(), box == Box::PingInterval ? 1000 : 400);
    }

    // Rows trace the ranges the boxes are expected to keep: threshold 0 to 10000, tries 0 to 99,
    // interval 25 to 1000, each stepping by one. A text that is no number is left untouched.
    void arrowsStepWithinTheirRange_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("start");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("result");
        QTest::newRow("threshold 999 up") << Box::AlarmTreshold << "999" << Step::UpArrow << "1000";
        QTest::newRow("threshold 0 down") << Box::AlarmTreshold << "0" << Step::DownArrow << "0";
        QTest::newRow("threshold 10000 up") << Box::AlarmTreshold << "10000" << Step::UpArrow << "10000";
        QTest::newRow("threshold Up key") << Box::AlarmTreshold << "41" << Step::UpKey << "42";
        QTest::newRow("tries 98 up") << Box::Tries << "98" << Step::UpArrow << "99";
        QTest::newRow("tries 99 up") << Box::Tries << "99" << Step::UpArrow << "99";
        QTest::newRow("tries 0 down") << Box::Tries << "0" << Step::DownArrow << "0";
        QTest::newRow("tries Down key") << Box::Tries << "5" << Step::DownKey << "4";
        QTest::newRow("interval 25 down") << Box::PingInterval << "25" << Step::DownArrow << "25";
        QTest::newRow("interval 1000 up") << Box::PingInterval << "1000" << Step::UpArrow << "1000";
        QTest::newRow("interval not a number") << Box::PingInterval << "abc" << Step::UpArrow << "abc";
    }

    void arrowsStepWithinTheirRange()
    {
        QFETCH(Box, box);
        QFETCH(QString, start);
        QFETCH(Step, step);
        QFETCH(QString, result);
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QString shown;
        WithDialog([&] {
            NumberBox* numberBox = BoxOf(dialog, box);
            TypeInto(numberBox, start);
            switch (step) {
            case Step::UpArrow: QTest::mouseClick(Arrow(numberBox, Qt::UpArrow), Qt::LeftButton); break;
            case Step::DownArrow: QTest::mouseClick(Arrow(numberBox, Qt::DownArrow), Qt::LeftButton); break;
            case Step::UpKey: QTest::keyClick(numberBox->Edit(), Qt::Key_Up); break;
            case Step::DownKey: QTest::keyClick(numberBox->Edit(), Qt::Key_Down); break;
            }
            // The box's text after the step; the check below expects the same value in the
            // harness's settings, so each step writes into the settings values at once.
            shown = numberBox->text();
        });
        QCOMPARE(shown, result);
        const SettingsValues& values = vigil_->settings;
        // Picks the settings value that belongs to the box under test.
        const std::string& value = box == Box::AlarmTreshold ? values.AlarmTreshold()
                                   : box == Box::Tries       ? values.Tries()
                                                             : values.PingInterval();
        QCOMPARE(Shown(value), result);
    }

    void stayOnTopSwitchesTheMainWindowAtOnce()
    {
        // A host row lets a comment be typed into the main table, to show later that the window
        // was not rebuilt or reloaded.
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->TypeIntoCell(1, vigil::MonitorTable::CommentCol, "not saved");
        TSettingsFrm& dialog = Dialog();
        QList<bool> onTop;
        QString typed;
        bool dialogOpen = false;
        WithDialog([&] {
            TypeInto(dialog.AlarmTreshold(), "1500");
            QTest::mouseClick(dialog.StayOnTop(), Qt::LeftButton);
            // Recorded after each click; the expected sequence is on, still on after AudibleAlarm,
            // off, on again.
            onTop << OnTop();
            // The typed threshold must survive the main window's change of style, which would not
            // happen if the dialog were refilled.
            typed = dialog.AlarmTreshold()->text();
            dialogOpen = dialog.isVisible();
            QTest::mouseClick(dialog.AudibleAlarm(), Qt::LeftButton);
            onTop << OnTop();
            QTest::mouseClick(dialog.StayOnTop(), Qt::LeftButton);
            onTop << OnTop();
            QTest::mouseClick(dialog.StayOnTop(), Qt::LeftButton);
            onTop << OnTop();
        });
        QCOMPARE(onTop, (QList<bool>{true, true, false, true}));
        QVERIFY(dialogOpen);
        QCOMPARE(typed, QStringLiteral("1500"));
        // Changing a Qt widget's window flags hides it, so the main window is expected to be shown
        // again.
        QVERIFY(vigil_->Main().isVisible());
        // The window's new style reloaded nothing.
        QCOMPARE(vigil_->Cell(vigil::MonitorTable::CommentCol, 1), std::string("not saved"));
        // AudibleAlarm starts on; the single click is expected to have reached the settings values
        // already.
        QVERIFY(!vigil_->settings.AudibleAlarm());
    }

    void anIntervalOfZeroOrLessHoldsTheTicksUntilAPositiveOneIsApplied_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
    }

    void anIntervalOfZeroOrLessHoldsTheTicksUntilAPositiveOneIsApplied()
    {
        QFETCH(QString, interval);
        // A 25 ms interval makes ticks frequent, so the pause and the resumption show up within
        // the QTRY timeouts.
        vigil_->WriteSettings([](SettingsValues& s) { s.SetPingInterval("25"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        vigil_->Show();
        vigil_->ClickStart();
        // Waits until monitoring has really probed something, so there are ticks for a zero or
        // negative interval to stop.
        QTRY_VERIFY(!vigil_->probe.Probed().empty());
        TSettingsFrm& dialog = Dialog();
        std::size_t held = 0;
        std::size_t resumed = 0;
        WithDialog([&] {
            TypeInto(dialog.PingInterval(), interval);
            ClickButton("Apply");
            // Applied once the probe in flight has finished; no tick follows.
            QTRY_VERIFY(vigil_->Main().PingTimer().Interval() <= 0);
            QTRY_VERIFY(!vigil_->Main().ProbeWaiting());
            // Counts the probes after the probe in flight has finished; 200 ms later the count
            // must be unchanged.
            held = vigil_->probe.Probed().size();
            QTest::qWait(200);
            QCOMPARE(vigil_->probe.Probed().size(), held);
            TypeInto(dialog.PingInterval(), "25");
            ClickButton("Apply");
            // More than two further probes show that the ticks resumed, not merely that one last
            // probe landed.
            QTRY_VERIFY(vigil_->probe.Probed().size() > held + 2);
            resumed = vigil_->probe.Probed().size();
        });
        QVERIFY(resumed > held);
        QVERIFY(vigil_->Main().PingTimer().IsOn());
    }

    void anUnreadableFileIsShownAndTheDialogOpensAllTheSame()
    {
        // A directory named Vigil.cfg makes every read of the file fail.
        std::filesystem::create_directory(vigil_->Dir() / "Vigil.cfg");
        SeenBox startUp;
        // The read failure is reported once at start-up; answering Ok lets Show return.
        AnswerNextBox(&startUp, QMessageBox::Ok);
        vigil_->Show();
        QTRY_VERIFY(startUp.seen);

        TSettingsFrm& dialog = Dialog();
        SeenBox showing;
        // Opening the dialog reads the file again and is expected to report the same failure, then
        // still show the defaults.
        AnswerNextBox(&showing, QMessageBox::Ok);
        QString shown;
        WithDialog([&] { shown = dialog.AlarmTreshold()->text(); });
        QTRY_VERIFY(showing.seen);
        QCOMPARE(showing.text, QStringLiteral("I/O error 21."));
        QCOMPARE(shown, QStringLiteral("3000"));
    }

    void eachShowingBringsBackTheStoredValues()
    {
        // Stored values differ from the defaults, so refilled fields can be told apart from
        // defaults.
        vigil_->WriteSettings([](SettingsValues& s) { s.SetTries("7"); s.SetAutoSort(true); });
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QStringList shown;
        // Each pass edits the fields and closes by the title bar without OK; the next showing must
        // bring back 7 and AutoSort on, not the edits.
        for (int showing = 0; showing < 2; ++showing) {
            WithDialog([&] {
                shown << dialog.Tries()->text() << QString::number(dialog.AutoSort()->isChecked());
                TypeInto(dialog.Tries(), "9");
                QTest::mouseClick(dialog.AutoSort(), Qt::LeftButton);
            });
        }
        QCOMPARE(shown, (QStringList{"7", "1", "7", "1"}));
    }

    void aRestoreFromMinimisedKeepsWhatWasTyped()
    {
        vigil_->WriteSettings([](SettingsValues& s) { s.SetTries("7"); });
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QString restored;
        WithDialog([&] {
            TypeInto(dialog.Tries(), "9");
            // Minimising and restoring must not refill the fields from the settings.
            dialog.setWindowState(Qt::WindowMinimized);
            dialog.setWindowState(Qt::WindowNoState);
            restored = dialog.Tries()->text();
        });
        QCOMPARE(restored, QStringLiteral("9"));
    }

    // Runs without showing the main window, so the geometries checked are the dialog's fixed ones,
    // not ones from a window manager.
    void theLayoutsControlsKeepTheirPlacesAndTheLaterSettingsSitInOneFrameBelowThem()
    {
        TSettingsFrm& dialog = Dialog();
        QGroupBox* more = nullptr;
        for (auto* frame : dialog.findChildren<QGroupBox*>())
            if (frame->title() == "More settings") more = frame;
        QVERIFY(more);
        QVERIFY(dialog.rect().contains(more->geometry()));
        const QWidget* later[] = {dialog.ProbeAllHosts(), dialog.RunOnAlarm(), dialog.KeepResults()};
        for (const QWidget* control : later) {
            QCOMPARE(control->parentWidget(), more);
            QVERIFY(more->rect().contains(control->geometry()));
        }
        // The three later controls are stacked top to bottom in the order ProbeAllHosts,
        // RunOnAlarm, KeepResults.
        QVERIFY(dialog.RunOnAlarm()->geometry().top() > dialog.ProbeAllHosts()->geometry().bottom());
        QVERIFY(dialog.KeepResults()->geometry().top() > dialog.RunOnAlarm()->geometry().bottom());
        // Exact rectangles for the dialog's original controls; each must also lie wholly above the
        // later settings' frame.
        const std::pair<QWidget*, QRect> specified[] = {
            {dialog.StayOnTop(), {39, 111, 99, 15}},   {dialog.AudibleAlarm(), {26, 137, 112, 15}},
            {dialog.AutoSort(), {52, 163, 86, 15}},    {dialog.AlwaysResolve(), {52, 187, 86, 15}},
            {Button("OK"), {28, 222, 60, 20}},         {Button("Apply"), {99, 222, 61, 20}},
            {Button("Default"), {171, 222, 60, 20}},
        };
        QCheckBox* probeAll = dialog.ProbeAllHosts();
        for (const auto& [control, place] : specified) {
            QCOMPARE(control->geometry(), place);
            QVERIFY(more->geometry().top() > control->geometry().bottom());
        }
        QCOMPARE(probeAll->text(), QStringLiteral("&Probe all hosts each interval"));
        QCOMPARE(probeAll->toolTip(),
                 QStringLiteral("Send every host an echo request each interval instead of one host per tick; "
                                "with an interval shorter than one sweep of the list (about 1.1 ms per host), "
                                "the sweeps run back to back"));
        // RightToLeft puts the check box's box on the right of its caption.
        QCOMPARE(probeAll->layoutDirection(), Qt::RightToLeft);
    }

    void checkBoxCaptionsFitTheirBoxes()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        WithDialog([&] {
            for (QCheckBox* box : {dialog.StayOnTop(), dialog.AudibleAlarm(), dialog.AutoSort(),
                                   dialog.AlwaysResolve(), dialog.ProbeAllHosts(), dialog.KeepResults()}) {
                // The failure message names the caption and both widths, so a too-narrow box can
                // be seen at once.
                QVERIFY2(box->sizeHint().width() <= box->width(),
                         qPrintable(box->text() + " needs " + QString::number(box->sizeHint().width()) +
                                    " of " + QString::number(box->width())));
                QVERIFY2(box->parentWidget()->rect().contains(box->geometry()), qPrintable(box->text()));
            }
        });
    }

    // Alt+K toggles KeepResults through its mnemonic. The settings value changes at once, while
    // AppliedKeepResults changes only on Apply. Default then unchecks it, and OK applies the
    // unchecked state.
    void altKTogglesKeepingResultsOffByDefaultAndApplyPutsItInForce()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QCOMPARE(dialog.KeepResults()->text(), QStringLiteral("&Keep results in Vigil.db"));
        QList<bool> seen;
        WithDialog([&] {
            seen << dialog.KeepResults()->isChecked();
            QTest::keyClick(&dialog, Qt::Key_K, Qt::AltModifier);
            // A shortcut's click completes a moment after the key press, so this waits instead of
            // checking at once.
            QTRY_VERIFY(vigil_->settings.KeepResults());
            seen << vigil_->settings.AppliedKeepResults();
            ClickButton("Apply");
            QTRY_VERIFY(vigil_->settings.AppliedKeepResults());
            ClickButton("Default");
            QTRY_VERIFY(!dialog.KeepResults()->isChecked());
            ClickButton("OK");
        });
        QCOMPARE(seen, (QList<bool>{false, false}));
        QVERIFY(!vigil_->settings.AppliedKeepResults());
        // With no probe result recorded, keeping results never creates the database file.
        QVERIFY(!vigil_->Exists("Vigil.db"));  // no result came in
    }

    void altPTogglesProbeAllHostsAndOkStoresItBehindTheRecord()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QList<bool> shown;
        WithDialog([&] {
            shown << dialog.ProbeAllHosts()->isChecked();
            QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
            QTRY_VERIFY(vigil_->settings.ProbeAllHosts());  // a shortcut's click ends a moment later
            shown << dialog.ProbeAllHosts()->isChecked() << vigil_->settings.ProbeAllHosts();
            ClickButton("OK");
        });
        QCOMPARE(shown, (QList<bool>{false, true, true}));
        // Storing ProbeAllHosts writes the later settings after the 27-byte record.
        QVERIFY(vigil_->File("Vigil.cfg").size() > std::size_t(27));
        WithDialog([&] {
            shown << dialog.ProbeAllHosts()->isChecked();
            QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
            QTRY_VERIFY(!vigil_->settings.ProbeAllHosts());
            shown << vigil_->settings.ProbeAllHosts();
            ClickButton("OK");
        });
        // The second showing starts checked; turning the setting off and pressing OK is expected
        // to leave only the 27-byte record.
        QCOMPARE(shown, (QList<bool>{false, true, true, true, false}));
        QCOMPARE(vigil_->File("Vigil.cfg").size(), std::size_t(27));
    }

    void probeAllHostsComesAfterTheLayoutsControlsInTabOrder()
    {
        vigil_->Show();
        TSettingsFrm& dialog = Dialog();
        QWidget* afterDefault = nullptr;
        WithDialog([&] {
            // Focus is given to Default, the last of the original controls, and one Tab must move
            // it to ProbeAllHosts.
            Button("Default")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            afterDefault = QApplication::focusWidget();
        });
        QCOMPARE(afterDefault, static_cast<QWidget*>(dialog.ProbeAllHosts()));
    }

    void aDamagedBlockOfLaterSettingsIsToldOnceAndTheHostListLoads()
    {
        // Writes a file with a non-default record value and a later setting, then cuts its last
        // byte so that only the later block is damaged.
        vigil_->WriteSettings([](SettingsValues& s) { s.SetTries("7"); s.SetProbeAllHosts(true); });
        std::string bytes = vigil_->File("Vigil.cfg");
        bytes.resize(bytes.size() - 1);
        vigil::test::WriteFile((vigil_->Dir() / "Vigil.cfg").string(), bytes);
        vigil_->WriteHostList({{1, "10.0.0.1"}});
        SeenBox told, again;
        AnswerNextBox(&told, QMessageBox::Ok);
        vigil_->Show();
        QTRY_VERIFY(told.seen);
        QCOMPARE(told.text, QStringLiteral("The extra settings in Vigil.cfg are damaged; their defaults apply."));
        QCOMPARE(told.icon, QMessageBox::Critical);
        QCOMPARE(vigil_->Cell(vigil::test::Address, 1), std::string("10.0.0.1"));
        // The base record still loads, so Tries keeps its stored 7 while ProbeAllHosts falls back
        // to its default.
        QCOMPARE(vigil_->settings.Tries(), std::string("7"));
        QVERIFY(!vigil_->settings.ProbeAllHosts());
        // Waits a moment so that a second report of the damage would have appeared as a modal
        // widget.
        QTest::qWait(200);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Settings of a newer Vigil: their controls are disabled and say why,
    // and OK writes the record before the block as it was read.
    void aBlockOfANewerLayoutDisablesTheLaterControlsAndOkKeepsIt()
    {
        // A block that this code does not know as its own layout, appended after a valid record.
        std::string block = "VIGILCFG\x02" "a newer layout";
        // Writes the block's CRC-32 into it, so the block is not taken for a damaged one.
        vigil::PutNumber(block, vigil::Crc32(block), 4);
        vigil_->WriteSettings([](SettingsValues& s) { s.SetTries("7"); });
        const std::string path = (vigil_->Dir() / "Vigil.cfg").string();
        vigil::test::WriteFile(path, vigil_->File("Vigil.cfg") + block);
        vigil_->Show();
        bool enabled = true;
        QString hint;
        WithDialog([&] {
            enabled = Dialog().ProbeAllHosts()->isEnabled() || Dialog().RunOnAlarm()->isEnabled();
            hint = Dialog().RunOnAlarm()->toolTip();
            TypeInto(Dialog().Tries(), "8");
            ClickButton("OK");
        });
        QVERIFY(!enabled);
        QVERIFY2(hint.contains("newer Vigil"), qPrintable(hint));
        QTRY_VERIFY(!Dialog().isVisible());
        const std::string saved = vigil_->File("Vigil.cfg");
        // The block after the 27-byte record must come back exactly as it was written.
        QCOMPARE(saved.substr(27), block);
        // Offset 25 of the record holds the Tries value, here the "8" typed before OK.
        QCOMPARE(saved.substr(25, 1), std::string("8"));
    }

private:
    // The settings dialog the harness's window set owns; it exists before it is first shown.
    TSettingsFrm& Dialog() { return vigil_->Windows().SettingsFrm; }
    // True while the main window carries the stays-on-top hint.
    bool OnTop() { return vigil_->Main().windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    // Opens the dialog with the main window's Settings button, runs the
    // steps in it, and closes it with its title-bar button if still open.
    // A tick in flight holds the Settings command back until it ends: wait
    // for the dialog's steps either way.
    void WithDialog(std::function<void()> steps)
    {
        // Set by the queued steps once they have run; QTRY_VERIFY below polls it while the event
        // loop, and with it the dialog, runs.
        bool ran = false;
        vigil::test::WhenModal(&Dialog(), [&ran, steps = std::move(steps)] {
            steps();
            ran = true;
        });
        vigil_->Click("Settings");
        QTRY_VERIFY(ran);
    }

    // Matches the caption with the '&' mnemonic marker removed, so "OK" finds "&OK"; returns the
    // first match or nullptr.
    QPushButton* Button(const QString& caption)
    {
        for (auto* button : Dialog().findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == caption) return button;
        return nullptr;
    }

    void ClickButton(const QString& caption)
    {
        // Clicks every push button whose caption matches; when none matches, nothing happens.
        for (auto* button : Dialog().findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == caption) QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<VigilHarness> vigil_;
};

// Supplies main() for this test class through the project's macro.
VIGIL_WINDOWS_TEST_MAIN(SettingsDialogTest)

#include "SettingsDialogTest.moc"
