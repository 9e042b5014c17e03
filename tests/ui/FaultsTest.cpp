/*
 * Drives the program through its windows while the folder holding its files meets a disk fault,
 * then checks what is left behind. Each data row pairs a fault with a place that saves: a small
 * tmpfs filled to the brim, a read-only remount, or a write hook that writes fewer bytes than
 * asked, met at the Exit button or at the settings dialog's OK. The mount rows need root, so they
 * are skipped without it, or fail when VIGIL_REQUIRE_ROOT is set, while the short-write row runs
 * anywhere. Mounts hide the folder the process stands in, so each mount is followed by re-entering
 * the folder.
 */
#include "MessageBoxAnswer.h"
#include "VigilHarness.h"

#include "Common/SafeSave.h"
#include "MainForm/Window/ProbeTimer.h"
#include "Settings/Window/NumberBox.h"

#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <unistd.h>

using namespace vigil::test;

namespace {

// The three faults; only ShortWrite works without a mount, by replacing the write call that saves
// use.
enum class Fault { FullDisk, ReadOnly, ShortWrite };
// The two places that save files through the windows.
enum class Where { Exit, SettingsOk };

// Fills what is left of the file system that holds dir.
void FillUp(const std::filesystem::path& dir)
{
    // Writes 4096-byte blocks until the stream fails, which on the small tmpfs means the disk is
    // full; the filler file stays, which is why the listing check strips it out.
    std::ofstream filler(dir / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {}
}

}  // namespace

// Wrapped in do/while(0) so the macro is one statement, as it must be after the bare if at its
// use; QFAIL and QSKIP both return from the calling test.
#define SKIP_WITHOUT_ROOT()                                                      \
    do {                                                                         \
        if (!HaveRoot()) {                                                       \
            if (std::getenv("VIGIL_REQUIRE_ROOT")) QFAIL("needs root for mounts"); \
            QSKIP("needs root for mounts");                                      \
        }                                                                        \
    } while (0)

// Lets QTest::addColumn and QFETCH carry the two enums.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Where)

// Faults of the disk at the two places that write files, through the
// program's windows: the error box names the fault, every old file stays as
// it was, no temporary file is left, and the program goes on working.
class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh harness per test function and per data row, so no mount or file survives into the
    // next.
    void init() { vigil_ = std::make_unique<VigilHarness>(); }

    // The order matters: the write hook is restored first so a ShortWrite row does not leak into
    // later tests, and the harness is dropped last because Unmount still needs its folder.
    void cleanup()
    {
        vigil::SaveFileCalls() = vigil::FileCalls{::write, ::fsync};
        if (mounted_) vigil::test::Unmount(vigil_->Dir());
        mounted_ = false;
        vigil_.reset();
    }

    // The short write is reported as a full disk, the same text as a real full disk.
    void aFaultKeepsTheOldFilesAndTheProgramGoesOn_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<Where>("where");
        QTest::addColumn<QString>("message");
        QTest::newRow("full disk, Exit") << Fault::FullDisk << Where::Exit << "Disk full.";
        QTest::newRow("full disk, settings OK") << Fault::FullDisk << Where::SettingsOk << "Disk full.";
        QTest::newRow("read-only, Exit") << Fault::ReadOnly << Where::Exit << "File access denied.";
        QTest::newRow("read-only, settings OK") << Fault::ReadOnly << Where::SettingsOk << "File access denied.";
        QTest::newRow("short write, Exit") << Fault::ShortWrite << Where::Exit << "Disk full.";
        QTest::newRow("short write, settings OK") << Fault::ShortWrite << Where::SettingsOk << "Disk full.";
    }

    void aFaultKeepsTheOldFilesAndTheProgramGoesOn()
    {
        QFETCH(Fault, fault);
        QFETCH(Where, where);
        QFETCH(QString, message);
        // Only the mount faults need root.
        if (fault != Fault::ShortWrite) SKIP_WITHOUT_ROOT();
        // All three files get known contents before the window opens, so OldFiles captures bytes
        // that the fault must leave untouched.
        vigil_->WriteHostList({{1, "10.0.0.1", "hall"}});
        vigil_->WriteSettings([](vigil::SettingsValues& values) { values.SetTries("7"); });
        WriteFile(vigil_->Dir() / "Vigil.his", "old history\r\n");
        vigil_->Show();
        // Captured before Inject; the full-disk case needs these bytes to rewrite the files inside
        // the new mount.
        const std::map<std::string, std::string> old = OldFiles();

        Inject(fault, old);
        SeenBox seen;
        if (where == Where::Exit)
            ExitExpectingABox(&seen);
        else
            SettingsOkExpectingABox(&seen);

        QVERIFY(seen.seen);
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.title, QStringLiteral("Vigil"));
        // The window is still shown: a failed Exit save does not close the program.
        QVERIFY(vigil_->Main().isVisible());
        for (const auto& [name, bytes] : old)
            QVERIFY2(vigil_->File(name) == bytes, name.c_str());
        // No temporary file is left: the listing holds only the three files, once the filler is
        // removed.
        auto names = Listing(vigil_->Dir());
        names.erase(std::remove(names.begin(), names.end(), "filler"), names.end());
        QCOMPARE(names, (std::vector<std::string>{"Vigil.cfg", "Vigil.his", "Vigil.lst"}));

        // Start saves at once, meets the same fault, says so, and monitors all the same.
        SeenBox atStart;
        // The answer is set up before the click so the box is dismissed when it appears.
        AnswerNextBox(&atStart, QMessageBox::Ok);
        vigil_->ClickStart();
        QTRY_VERIFY(atStart.seen);
        // startsWith, since this box's text may carry more after the fault's message.
        QVERIFY(atStart.text.startsWith(message));
        // The ping timer is running though the save at Start failed.
        QVERIFY(vigil_->Main().PingTimer().IsOn());
        QCOMPARE(vigil_->File("Vigil.his"), old.at("Vigil.his"));
        QCOMPARE(vigil_->ErrorsPastHandlers(), 0);
    }

    // A folder that turns read-only while the monitor runs unattended: the
    // first alarm's failing save shows its box, the next ones add none;
    // once a save has worked again, the next failure shows its box again.
    // Monitoring goes on, and no error crosses Qt's own code.
    void aFileThatKeepsFailingShowsOneBox()
    {
        SKIP_WITHOUT_ROOT();
        // Settings are written before Show so the window starts with them.
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("20"); s.SetTries("0"); });
        const std::vector<std::string> hosts{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"};
        vigil_->WriteHostList({{1, hosts[0]}, {2, hosts[1]}, {3, hosts[2]}, {4, hosts[3]}, {5, hosts[4]}});
        vigil_->Show();
        vigil_->ClickStart();
        EveryBoxAnswered boxes;
        const auto dir = vigil_->Dir();
        // The mount comes after Start so the start-up saves succeed and only the alarms' saves
        // fail.
        MountReadOnlyHere();
        // Three hosts now fail; the history in memory grows while its file cannot be written.
        for (int host = 0; host < 3; ++host) vigil_->probe.SetAnswer(hosts[host], FakeEchoProbe::Failure(1));
        QTRY_COMPARE(vigil_->history.LineCount(), std::size_t{4});
        QTRY_COMPARE(boxes.Boxes().size(), std::size_t{1});
        // Further probes give later failing saves a chance to add boxes; the count must stay at
        // one.
        WaitForProbes(10);
        QCOMPARE(boxes.Boxes().size(), std::size_t{1});
        QCOMPARE(boxes.Boxes()[0].text, QStringLiteral("Cannot create file Vigil.his."));
        QCOMPARE(boxes.Boxes()[0].title, QStringLiteral("Vigil"));
        QCOMPARE(boxes.Boxes()[0].icon, QMessageBox::Critical);

        // mounted_ is cleared so cleanup does not unmount twice, and the folder is re-entered
        // because the unmount changed what it refers to.
        vigil::test::Unmount(dir);
        mounted_ = false;
        std::filesystem::current_path(dir);
        vigil_->probe.SetAnswer(hosts[3], FakeEchoProbe::Failure(1));
        QTRY_COMPARE(vigil_->history.LineCount(), std::size_t{5});
        // Once a save works again, the file matches the history held in memory.
        QTRY_COMPARE(vigil_->File("Vigil.his"), vigil_->history.Text());

        MountReadOnlyHere();
        vigil_->probe.SetAnswer(hosts[4], FakeEchoProbe::Failure(1));
        QTRY_COMPARE(vigil_->history.LineCount(), std::size_t{6});
        // After a save has worked, the next failure shows a fresh box, giving two.
        QTRY_COMPARE(boxes.Boxes().size(), std::size_t{2});
        WaitForProbes(10);
        QCOMPARE(boxes.Boxes().size(), std::size_t{2});
        QCOMPARE(vigil_->ErrorsPastHandlers(), 0);
    }

private:
    // Monitoring goes on meanwhile.
    void WaitForProbes(std::size_t count)
    {
        // Counts from the probes done so far, so earlier ones do not satisfy the wait.
        const auto probes = vigil_->probe.Probed().size();
        QTRY_VERIFY(vigil_->probe.Probed().size() >= probes + count);
    }

    void MountReadOnlyHere()
    {
        // mounted_ tells cleanup to unmount.
        vigil::test::MountReadOnly(vigil_->Dir());
        mounted_ = true;
        // The mount hides the directory the process stands in: stand in the new one.
        std::filesystem::current_path(vigil_->Dir());
    }

    std::map<std::string, std::string> OldFiles() const
    {
        std::map<std::string, std::string> files;
        // The bytes of each of the three files, keyed by name.
        for (const char* name : {"Vigil.lst", "Vigil.cfg", "Vigil.his"}) files[name] = vigil_->File(name);
        return files;
    }

    void Inject(Fault fault, const std::map<std::string, std::string>& old)
    {
        const auto dir = vigil_->Dir();
        switch (fault) {
        case Fault::FullDisk:
            // A 128 KiB tmpfs over the folder hides the old files, so they are written again
            // inside it before it is filled.
            vigil::test::MountSmallTmpfs(dir, 128 * 1024);
            mounted_ = true;
            for (const auto& [name, bytes] : old) WriteFile(dir / name, bytes);
            FillUp(dir);
            break;
        case Fault::ReadOnly:
            MountReadOnlyHere();
            break;
        case Fault::ShortWrite:
            // Writes half of any block over 16 bytes and one byte less otherwise: 100 bytes asked
            // gives 50, 16 gives 15.
            vigil::SaveFileCalls().write = [](int fd, const void* data, size_t size) {
                return ::write(fd, data, size > 16 ? size / 2 : size - 1);
            };
            break;
        }
        // The mount hides the directory the process stands in: stand in the new one.
        std::filesystem::current_path(dir);
    }

    void ExitExpectingABox(SeenBox* seen)
    {
        // A code of the test's own: getting it back shows the loop was ended by the timer, not by
        // the Exit click.
        constexpr int EndedByTest = 7;
        const int code = vigil_->RunEventLoop([&] {
            AnswerNextBox(seen, QMessageBox::Ok);
            vigil_->Click("Exit");
            // The timer is tied to the main window, so it is dropped if that window goes.
            QTimer::singleShot(300, &vigil_->Main(), [] { QCoreApplication::exit(EndedByTest); });
        });
        QCOMPARE(code, EndedByTest);
    }

    void SettingsOkExpectingABox(SeenBox* seen)
    {
        // WhenModal runs its body once the dialog opened by the Settings click is modal; the click
        // returns only after the dialog closes.
        auto& dialog = vigil_->Windows().SettingsFrm;
        bool stayedOpen = false;
        WhenModal(&dialog, [&] {
            dialog.AlarmTreshold()->setText("1500");
            AnswerNextBox(seen, QMessageBox::Ok);
            for (auto* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "&OK") QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(seen->seen);
            // Recorded inside the body, while the dialog is still up after the failed save.
            stayedOpen = dialog.isVisible();
        });
        vigil_->Click("Settings");
        QVERIFY(stayedOpen);
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes)
    {
        // Adapts a path to the string form the shared helper takes.
        vigil::test::WriteFile(path.string(), bytes);
    }

    std::unique_ptr<VigilHarness> vigil_;
    bool mounted_ = false;
};

VIGIL_WINDOWS_TEST_MAIN(FaultsTest)

#include "FaultsTest.moc"
