#include "PrivateSessionBus.h"
#include "MessageBoxAnswer.h"
#include "NotificationServer.h"
#include "TestSupport.h"
#include "VigilHarness.h"

#include "Desktop/DesktopNotifier.h"
#include "MainForm/Window/ProbeTimer.h"
#include "Settings/Window/TSettingsFrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vigil::test;
using vigil::SettingsValues;
using vigil::TSettingsFrm;

namespace {

// Writes its arguments, one a line in brackets, and the event's variables
// (not the other VIGIL_ ones this test may run with) to a file named after
// the event, whole once it is there.
const char* ScriptText =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/$VIGIL_EVENT\"\n"
    "{\n"
    "  for word in \"$@\"; do printf '[%s]\\n' \"$word\"; done\n"
    "  env | grep -E '^VIGIL_(EVENT|ADDRESS|REASON|LOCATION|DESCRIPTION|COMMENT|TIME)=' | sort\n"
    "} > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

// Lines sorted by variable name, as the script's sort writes them; the location comes from
// StartHost's row, the comment from its table edit, and the description is empty.
std::string Events(const std::string& event, const std::string& reason)
{
    return "VIGIL_ADDRESS=10.0.0.1\nVIGIL_COMMENT=rack 2\nVIGIL_DESCRIPTION=\nVIGIL_EVENT=" + event +
           "\nVIGIL_LOCATION=Zürich hall\nVIGIL_REASON=" + reason + "\nVIGIL_TIME=" + VigilHarness::Now + "\n";
}

}  // namespace

// The user's command at each alarm and recovery, and the recovery's notice.
class RunOnAlarmTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // If the bus cannot start, the whole test case fails here.
        QVERIFY2(bus_.Start(), "dbus-daemon (Debian package dbus) did not start");
        busAddress_ = bus_.Address();
    }

    void init()
    {
        vigil_ = std::make_unique<VigilHarness>();
        // The server advertises the body and actions capabilities.
        server_ = std::make_unique<NotificationServer>(busAddress_, QStringList{"body", "actions"});
    }

    void cleanup()
    {
        vigil_.reset();
        server_.reset();
    }

    void theCommandGetsItsWordsAndTheEventAtAnAlarmAndARecovery_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("none") << "" << "";
        // Single quotes, escaped double quotes, a backslash-escaped blank and an empty pair give
        // the words "a  b", c "d", "e f" and an empty word.
        QTest::newRow("quotes and blanks") << " 'a  b' \"c \\\"d\\\"\" e\\ f '' " << "[a  b]\n[c \"d\"]\n[e f]\n[]\n";
        // Every shell token reaches the script as a literal word, and the files named in it must
        // never be created.
        QTest::newRow("shell syntax is text") << "; touch made1 $(touch made2) > made3 `touch made4` | &"
                                               << "[;]\n[touch]\n[made1]\n[$(touch]\n[made2)]\n[>]\n[made3]\n"
                                                  "[`touch]\n[made4`]\n[|]\n[&]\n";
    }

    void theCommandGetsItsWordsAndTheEventAtAnAlarmAndARecovery()
    {
        QFETCH(QString, words);
        QFETCH(QString, arguments);
        const std::string script = Script();
        // The script's path contains a blank, so it is single-quoted ahead of the row's words.
        const std::string command = "'" + script + "' " + words.toStdString();
        EveryBoxAnswered boxes;
        StartHost([&](SettingsValues& s) { s.SetRunOnAlarm(command); });

        // QTRY waits for the file, which the script writes in full under a .part name and then
        // renames.
        QTRY_VERIFY(vigil_->Exists("alarm"));
        QCOMPARE(QString::fromStdString(vigil_->File("alarm")),
                 arguments + QString::fromStdString(Events("alarm", "No response from")));
        // An answer from the host brings the recovery, which runs the command with the recovery
        // event.
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        QTRY_VERIFY(vigil_->Exists("recovery"));
        QCOMPARE(QString::fromStdString(vigil_->File("recovery")),
                 arguments + QString::fromStdString(Events("recovery", "Answering again")));
        for (const char* made : {"made1", "made2", "made3", "made4"}) QVERIFY2(!vigil_->Exists(made), made);
        QVERIFY(boxes.Boxes().empty());
    }

    void theRecoveryReplacesTheAlarmsNoticeAndAddsNoHistoryLine()
    {
        StartHost([](SettingsValues&) {});
        QTRY_VERIFY(!server_->notices.empty());
        // The id the server gave the alarm's notice, which the recovery must replace.
        const uint alarmId = server_->notices[0].id;
        const std::string history = vigil_->history.Text();
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        QTRY_COMPARE(server_->notices.back().summary, QStringLiteral("Answering again: 10.0.0.1"));
        const std::size_t notices = server_->notices.size();
        const auto recovery = server_->notices.back();
        QCOMPARE(server_->notices[notices - 2].summary, QStringLiteral("No response from 10.0.0.1"));
        QCOMPARE(recovery.replacesId, alarmId);
        // The recovery uses normal urgency (1), the server's default timeout (-1), and a body of
        // location and comment.
        QCOMPARE(recovery.hints.value("urgency").toUInt(), 1u);
        QCOMPARE(recovery.timeout, -1);
        QCOMPARE(recovery.body, QStringLiteral("Zürich hall\nrack 2"));
        QTest::qWait(100);
        // After 100 ms there is no further notice, and the history text is unchanged by the
        // recovery.
        QCOMPARE(server_->notices.size(), notices);
        QCOMPARE(vigil_->history.Text(), history);

        vigil_->ClickStart();
        QTest::qWait(100);
        QVERIFY2(server_->closeRequests.empty(), "the recovery's notice expires as the desktop decides");
    }

    // Notices sent faster than the server answers: each waits for the id of
    // the one before (only the latest waits), so that the host keeps one
    // notice.
    void noticesOfAHostSentAtOnceKeepOneNoticeAndTheRecoveryReplacesIt()
    {
        // A notifier on its own named connection to the private bus, disconnected at the end of
        // the test.
        vigil::DesktopNotifier notifier(QDBusConnection::connectToBus(busAddress_, "at once"), nullptr);
        for (int i = 0; i < 3; ++i) notifier.Show({"10.0.0.1", "No response from 10.0.0.1", ""});
        notifier.ShowRecovery({"10.0.0.1", "Answering again: 10.0.0.1", ""});
        QTRY_VERIFY(!server_->notices.empty() &&
                    server_->notices.back().summary == QStringLiteral("Answering again: 10.0.0.1"));
        QTest::qWait(50);
        QCOMPARE(server_->notices.back().summary, QStringLiteral("Answering again: 10.0.0.1"));
        // Every notice the server received carries the first one's id.
        for (const auto& notice : server_->notices) QCOMPARE(notice.id, server_->notices[0].id);
        QDBusConnection::disconnectFromBus("at once");
    }

    void aSettingsFileOthersMayWriteRunsNothingAndSaysSoOnce()
    {
        const std::string script = Script();
        // beforeShow makes Vigil.cfg writable by everyone before the program reads it.
        StartHost([&](SettingsValues& s) { s.SetRunOnAlarm(script); }, [this] {
            ::chmod((vigil_->Dir() / "Vigil.cfg").c_str(), 0666);
        });
        EveryBoxAnswered boxes;
        QTRY_VERIFY(!boxes.Boxes().empty());
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        // A second notice means the recovery arrived, so both events have passed without the
        // command running.
        QTRY_VERIFY(server_->notices.size() >= 2);  // the recovery came
        const auto probes = vigil_->probe.Probed().size();
        QTRY_VERIFY(vigil_->probe.Probed().size() > probes + 2);
        QCOMPARE(boxes.Boxes().size(), std::size_t(1));
        QCOMPARE(boxes.Boxes()[0].text, QStringLiteral("The command to run on alarm is not run: Vigil.cfg may be "
                                                       "written by others than its owner."));
        QVERIFY(!vigil_->Exists("alarm"));
        QVERIFY(!vigil_->Exists("recovery"));
        // Tries "0" from the same file is still applied.
        QCOMPARE(vigil_->settings.Tries(), std::string("0"));  // the other settings apply
    }

    void aProgramThatCannotStartGivesOneBoxAndMonitoringGoesOn()
    {
        // beforeShow replaces the host list with two hosts, both of which fail.
        StartHost([](SettingsValues& s) { s.SetRunOnAlarm("vigil-no-such-program --now"); },
                  [this] { vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}}); });
        EveryBoxAnswered boxes;
        QTRY_VERIFY(server_->notices.size() >= 2);  // both hosts alarmed
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        QTRY_VERIFY(server_->notices.size() >= 3);  // and one came back
        const auto probes = vigil_->probe.Probed().size();
        QTRY_VERIFY(vigil_->probe.Probed().size() > probes + 2);
        // Two alarms and a recovery still give only one box.
        QCOMPARE(boxes.Boxes().size(), std::size_t(1));
        QCOMPARE(boxes.Boxes()[0].text, QStringLiteral("The command to run on alarm cannot be started: "
                                                       "vigil-no-such-program: No such file or directory."));
        QCOMPARE(boxes.Boxes()[0].icon, QMessageBox::Critical);
    }

    // Seventeen hosts go down at once: sixteen commands run, the
    // seventeenth event is dropped with one line on standard error; once
    // they end, a recovery's command runs again.
    void theSeventeenthCommandIsDroppedUntilTheRunningOnesEnd()
    {
        TempDir outside;
        const std::string stop = outside.File("stop"), recovered = outside.File("recovered"),
                          log = outside.File("stderr");
        // sh takes the stop path as $0 and the recovered path as $1; a recovery touches the
        // recovered file and exits, while an alarm loops until the stop file exists.
        const std::string command = "sh -c '[ \"$VIGIL_EVENT\" = recovery ] && exec touch \"$1\"; "
                                    "while [ ! -e \"$0\" ]; do sleep 0.02; done' " + stop + " " + recovered;
        std::vector<HostRow> hosts;
        for (int row = 1; row <= 17; ++row) {
            hosts.push_back({row, "10.0.0." + std::to_string(row)});
            vigil_->probe.SetAnswer(hosts.back().address, FakeEchoProbe::Failure(1));
        }
        // Standard error goes to the log file so the drop line can be read back.
        ErrorOutputTo redirected(log);
        StartHost([&](SettingsValues& s) { s.SetRunOnAlarm(command); }, [&] { vigil_->WriteHostList(hosts); });
        const auto dropLine = [&] { return ReadFile(log).find("the alarm of 10.0.0.17 runs none") != std::string::npos; };
        QTRY_VERIFY(dropLine());
        const auto probes = vigil_->probe.Probed().size();
        // More than twenty further probes mean every host alarmed again while the sixteen commands
        // were still running.
        QTRY_VERIFY(vigil_->probe.Probed().size() > probes + 20);  // every host alarmed again
        // Creating the stop file ends the sixteen loops, and the wait gives them time to finish.
        vigil::test::WriteFile(stop, "");
        QTest::qWait(300);
        vigil_->probe.SetAnswer("10.0.0.1", FakeEchoProbe::Reply(3));
        QTRY_VERIFY(std::filesystem::exists(recovered));
        // Despite the repeated alarms, the log holds exactly one line.
        QCOMPARE(QString::fromStdString(ReadFile(log)),
                 QStringLiteral("Vigil: 16 commands still running; the alarm of 10.0.0.17 runs none\n"));
    }

    void aCommandStillRunningAtExitIsLeftToRun()
    {
        TempDir outside;
        const std::string stop = outside.File("stop"), done = outside.File("done");
        // The command keeps running until the stop file appears, then touches the done file.
        const std::string command = "sh -c 'while [ ! -e \"$0\" ]; do sleep 0.02; done; touch \"$1\"' " + stop + " " + done;
        StartHost([&](SettingsValues& s) { s.SetRunOnAlarm(command); });
        QTRY_VERIFY(!server_->notices.empty());
        QCOMPARE(vigil_->RunEventLoop([this] { vigil_->Click("Exit"); }), 0);
        // The harness is destroyed before the stop file is made, so the done file can only come
        // from a command that outlived the program.
        vigil_.reset();
        vigil::test::WriteFile(stop, "");
        QTRY_VERIFY(std::filesystem::exists(done));
    }

    void altRMovesToTheCommandBoxBelowTheSweepAndDefaultEmptiesIt()
    {
        vigil_->Show();
        TSettingsFrm& dialog = vigil_->Windows().SettingsFrm;
        QLineEdit* box = dialog.RunOnAlarm();
        QLabel* label = nullptr;
        // The label is found by its buddy being the command box.
        for (auto* each : dialog.findChildren<QLabel*>())
            if (each->buddy() == box) label = each;
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("&Run on alarm:"));
        // The label sits below the probe-all-hosts control, and the box below the label, inside
        // the dialog.
        QVERIFY(label->geometry().top() > dialog.ProbeAllHosts()->geometry().bottom());
        QVERIFY(box->geometry().top() > label->geometry().top());
        QVERIFY(dialog.rect().contains(box->geometry()));
        QStringList typed;
        WhenModal(&dialog, [&] {
            QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);
            // Alt+R must have put focus on the command box, because the typing goes to the focused
            // widget.
            QTest::keyClicks(QApplication::focusWidget(), "notify-send 'up'");
            // The setting already holds the typed text while the dialog is still open.
            typed << QString::fromStdString(vigil_->settings.RunOnAlarm());
            QTest::mouseClick(Button(dialog, "Default"), Qt::LeftButton);
            // Default empties both the box and the setting.
            typed << box->text() << QString::fromStdString(vigil_->settings.RunOnAlarm());
            box->setText("x");
            QTest::keyClicks(box, "y");
            QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
        });
        // Opening Settings makes the dialog modal, and the WhenModal lambda then runs.
        vigil_->Click("Settings");
        QTRY_COMPARE(typed.size(), 3);
        QCOMPARE(typed, (QStringList{"notify-send 'up'", "", ""}));
        QTRY_VERIFY(!dialog.isVisible());
        struct stat saved{};
        QCOMPARE(::stat((vigil_->Dir() / "Vigil.cfg").c_str(), &saved), 0);
        // The saved file is readable and writable by its owner only.
        QCOMPARE(saved.st_mode & 07777, 0600u);
        // The saved command "xy" is split into a single word.
        QCOMPARE(vigil_->settings.AppliedRunOnAlarm().words, (std::vector<std::string>{"xy"}));
    }

private:
    vigil::test::PrivateSessionBus bus_;
    QString busAddress_;
    std::unique_ptr<VigilHarness> vigil_;
    std::unique_ptr<NotificationServer> server_;

    // The name contains a blank, and mode 0755 makes the file executable.
    std::string Script()
    {
        const std::string path = (vigil_->Dir() / "record event").string();
        vigil::test::WriteFile(path, ScriptText);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Host 10.0.0.1 fails at every probe, each an alarm; the settings are
    // written, changed by change, before start-up, and beforeShow runs last.
    void StartHost(const std::function<void(SettingsValues&)>& change, const std::function<void()>& beforeShow = {})
    {
        // change runs after the defaults, so a test can override any of them.
        vigil_->WriteSettings([&](SettingsValues& s) {
            s.SetPingInterval("25");
            s.SetTries("0");
            s.SetAudibleAlarm(false);
            change(s);
        });
        for (const char* host : {"10.0.0.1", "10.0.0.2"})
            vigil_->probe.SetAnswer(host, FakeEchoProbe::Failure(1));
        HostRow row{1, "10.0.0.1", "Zürich hall"};
        vigil_->WriteHostList({row});
        if (beforeShow) beforeShow();
        vigil_->Table();
        vigil_->Show();
        // The comment is typed into row 1 after Show; it becomes VIGIL_COMMENT and the second line
        // of the notice body.
        vigil_->Table().SetText(Comment, 1, "rack 2");
        vigil_->ClickStart();
    }

    static QPushButton* Button(QWidget& dialog, const QString& caption)
    {
        // Mnemonic ampersands are removed before comparing; the result is null if no button
        // matches.
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == caption) return button;
        return nullptr;
    }
};

VIGIL_WINDOWS_TEST_MAIN(RunOnAlarmTest)
#include "RunOnAlarmTest.moc"
