/*
 * Exercises the monitor's commands against the shared fixture: Start, Stop, Clear, Exit, blanking
 * a row, Find and the loads at start-up. Start packs the host list toward row one, resets the
 * results and begins a new history. Exit saves the list and the history before it ends the
 * program, and ends nothing when a save throws. Faulty settings, a damaged settings block or an
 * unsplittable command each throw only after the remaining loads have run. Files that could not be
 * read are left as they are by later saves, and all work goes through the relative files
 * Vigil.lst, Vigil.his and Vigil.cfg.
 */
#include "HostMonitorFixture.h"

#include "Common/CommandWords.h"
#include "Common/Errors.h"
#include "Common/KeptFiles.h"
#include "MainForm/HostListFile.h"

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigil {
namespace {

using T = MonitorTable;
using test::ReadFile;
using test::WriteFile;

class MonitorCommands : public test::HostMonitorTest {};

TEST_F(MonitorCommands, StartRefusedWithoutAnAddressInRowOne)
{
    // The hosts are written from row 3, as the last check shows, so row 1 has no address.
    Hosts({"c", "", "e"}, 3);
    history.AddLine("kept");
    view.alarmTimer = true;
    Start();
    EXPECT_FALSE(view.alarmTimer) << "the press silences the alarm all the same";
    EXPECT_FALSE(view.buttonDown);
    EXPECT_FALSE(view.pingTimer);
    // The refused Start leaves the history as it was.
    EXPECT_EQ(history.Text(), "kept\r\n");
    EXPECT_EQ(Cell(T::AddressCol, 3), "c");
}

TEST_F(MonitorCommands, StartResetsPacksAndLogs)
{
    // Empty rows lie between the hosts; Start moves a, c and e up to rows 1 to 3.
    Hosts({"a", "", "c", "", "e"});
    // Results on the c row, which is row 2 after packing and must come out reset: time empty,
    // tries "0" and tag black.
    table.SetText(T::TimeCol, 3, "> 3000");
    table.SetTag(T::AddressCol, 3, T::Red);
    table.SetText(T::TriesCol, 3, "4");
    // A cursor away from the start; Start puts it back at row 1 in the address column.
    table.Row = 5;
    table.Col = 4;
    history.AddLine("old line");
    Start();
    EXPECT_EQ(Cell(T::AddressCol, 1), "a");
    EXPECT_EQ(Cell(T::AddressCol, 2), "c");
    EXPECT_EQ(Cell(T::AddressCol, 3), "e");
    EXPECT_EQ(Cell(T::TimeCol, 2), "");
    EXPECT_EQ(Cell(T::TriesCol, 2), "0");
    EXPECT_EQ(table.Tag(T::AddressCol, 2), T::Black);
    EXPECT_EQ(table.Row, 1);
    EXPECT_EQ(table.Col, T::AddressCol);
    EXPECT_EQ(table.PingRow, 1);
    EXPECT_TRUE(view.pingTimer);
    EXPECT_FALSE(monitor.BlankingOn());
    EXPECT_TRUE(view.running);
    // The old line is gone, and the history holds only the start line.
    EXPECT_EQ(history.Text(), std::string(Stamp) + " Vigil started\r\n");
}

TEST_F(MonitorCommands, StopKeepsTableAndCursor)
{
    Hosts({"a", "b"});
    Start();
    // One tick with nothing scripted: the probe fails, so row 1 counts one try and the probe moves
    // on to row 2.
    Ticks(1);
    monitor.StartStop(false);
    EXPECT_FALSE(view.pingTimer);
    EXPECT_TRUE(monitor.BlankingOn());
    EXPECT_FALSE(view.running);
    EXPECT_EQ(table.PingRow, 2);
    EXPECT_EQ(Cell(T::TriesCol, 1), "1");
    // Stop writes no line to the history.
    EXPECT_EQ(history.Text(), std::string(Stamp) + " Vigil started\r\n");
}

struct ClearCase {
    bool yes;
    bool cleared;
};

class ClearCommand : public MonitorCommands, public testing::WithParamInterface<ClearCase> {};

TEST_P(ClearCommand, AsksAndClearsOnlyOnYes)
{
    Hosts({"a"});
    // The answer the view gives to the question.
    view.answer = GetParam().yes;
    monitor.Clear();
    EXPECT_EQ(view.questions, std::vector<std::string>{"Clear all addresses?"});
    EXPECT_EQ(Cell(T::AddressCol, 1).empty(), GetParam().cleared);
    EXPECT_EQ(history.Text(), GetParam().cleared ? std::string(Stamp) + " Vigil cleared\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(Answers, ClearCommand, testing::Values(ClearCase{true, true}, ClearCase{false, false}));

TEST_F(MonitorCommands, ClearDuringATickWaitsForIt)
{
    Hosts({"a"});
    Start();
    // A tick is begun but not finished, and a Clear in that window is held rather than run.
    auto pending = monitor.BeginTick();
    monitor.Clear();
    EXPECT_EQ(Cell(T::AddressCol, 1), "a");
    // Finishing the tick releases the held Clear. It then empties the cells the tick had just
    // written, the time included.
    monitor.FinishTick(*pending, test::ScriptedProbe::Reply(3, "a"));
    RunReleasedCommands();
    EXPECT_EQ(Cell(T::AddressCol, 1), "");
    EXPECT_EQ(Cell(T::TimeCol, 1), "");
}

TEST_F(MonitorCommands, ExitSavesTableAndHistoryThenEnds)
{
    Hosts({"10.0.0.1"});
    monitor.Exit();
    EXPECT_TRUE(view.ended);
    MonitorTable loaded;
    LoadStringGrid(loaded);
    EXPECT_EQ(loaded.Text(T::AddressCol, 1), "10.0.0.1");
    EXPECT_EQ(ReadFile("Vigil.his"), std::string(Stamp) + " Vigil stopped\r\n");
}

TEST_F(MonitorCommands, ExitWithAFailingSaveStaysOpen)
{
    // A directory in the list's place makes the save throw.
    std::filesystem::create_directory("Vigil.lst");  // a directory where the list goes
    WriteFile("Vigil.his", "old history\r\n");
    EXPECT_THROW(monitor.Exit(), IoError);
    EXPECT_FALSE(view.ended);
    EXPECT_EQ(ReadFile("Vigil.his"), "old history\r\n");
    EXPECT_EQ(history.Text(), "") << "the stop line comes only after the list is saved";
}

// Row 4 has no address, so every cell but tries is emptied and the tag turns black; row 5 is
// untouched.
TEST_F(MonitorCommands, BlankingEmptiesTheCurrentRowWithoutAddressButItsTries)
{
    table.SetText(T::LocationCol, 4, "typed");
    table.SetText(T::TimeCol, 4, "12");
    table.SetText(T::TriesCol, 4, "3");
    table.SetTag(T::AddressCol, 4, T::Red);
    table.SetText(T::LocationCol, 5, "other row");
    table.Row = 4;
    monitor.BlankRowWithoutAddress();
    EXPECT_EQ(Cell(T::LocationCol, 4), "");
    EXPECT_EQ(Cell(T::TimeCol, 4), "");
    EXPECT_EQ(Cell(T::TriesCol, 4), "3");
    EXPECT_EQ(table.Tag(T::AddressCol, 4), T::Black);
    EXPECT_EQ(Cell(T::LocationCol, 5), "other row");

    // Once the row has an address, blanking leaves it alone.
    table.SetText(T::AddressCol, 4, "host");
    table.SetText(T::LocationCol, 4, "kept");
    monitor.BlankRowWithoutAddress();
    EXPECT_EQ(Cell(T::LocationCol, 4), "kept");
}

TEST_F(MonitorCommands, FindSelectsTheRowOrSaysSo)
{
    Hosts({"server1", "Server2"});
    table.Col = 5;
    // The match is case-sensitive: "Server" finds row 2 rather than "server1", and the column
    // stays where it was.
    monitor.FindHost("Server");
    EXPECT_EQ(table.Row, 2);
    EXPECT_EQ(table.Col, 5);
    // No row matches "SERVER", so the selection stays on row 2 and the view is told once.
    monitor.FindHost("SERVER");
    EXPECT_EQ(table.Row, 2);
    EXPECT_EQ(view.findMessages, std::vector<std::string>{"Could not find \"SERVER\""});
}

TEST_F(MonitorCommands, StartupLoadsInOrderOnce)
{
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "from file");
    SaveStringGrid(saved);
    // A history written with a bare line feed, which reads back ending in a carriage return and
    // line feed.
    WriteFile("Vigil.his", "line one\n");
    monitor.LoadAtStartUp();
    // With no settings file the view is set up in this order, and the probe ends with a time-out
    // of 3000 and Resolve on.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"hint 50000", "interval 1000", "history red"}));
    EXPECT_EQ(probe.timeOut, 3000);
    EXPECT_TRUE(probe.alwaysResolve);
    EXPECT_EQ(Cell(T::AddressCol, 1), "from file");
    EXPECT_EQ(Cell(T::AddressCol, 0), "Address");
    EXPECT_EQ(history.Text(), "line one\r\n");

    table.SetText(T::AddressCol, 1, "typed since");
    // A second load must not replace what was typed into the table.
    monitor.LoadAtStartUp();
    EXPECT_EQ(Cell(T::AddressCol, 1), "typed since") << "a rebuilt window loads nothing again";
}

// Settings that cannot be read or applied end no load, and Exit then saves
// the host list and the history that were read, not an empty table.
struct SettingsFaultCase {
    const char* name;
    std::string cfg;  // empty: a directory in the file's place
    // The text the thrown error must carry.
    const char* message;
    // The interval the view must hold after the failed load.
    int interval;
};

class SettingsFault : public test::HostMonitorTest, public testing::WithParamInterface<SettingsFaultCase> {};

// Builds a 27-byte record that is zero elsewhere. Byte 0 holds the threshold's length and the
// threshold follows from byte 1; byte 15 holds 4, and bytes 16 to 19 hold "1000". A threshold
// longer than 14 characters would run into byte 15.
std::string RecordWithThreshold(const std::string& threshold)
{
    std::string record(27, '\0');
    record[0] = static_cast<char>(threshold.size());
    record.replace(1, threshold.size(), threshold);
    record[15] = 4;
    record.replace(16, 4, "1000");
    return record;
}

TEST_P(SettingsFault, EndsNoLoadAndExitKeepsTheHostsAndTheHistory)
{
    const SettingsFaultCase& c = GetParam();
    if (c.cfg.empty())
        std::filesystem::create_directory("Vigil.cfg");
    else
        WriteFile("Vigil.cfg", c.cfg);
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "10.0.0.1");
    saved.SetText(T::AddressCol, 2, "host.example");
    SaveStringGrid(saved);
    // The list's bytes as saved, to compare with what Exit writes back.
    const std::string list = ReadFile("Vigil.lst");
    WriteFile("Vigil.his", "line one\r\n");
    try {
        monitor.LoadAtStartUp();
        // Reached only when the load throws nothing.
        ADD_FAILURE() << "nothing told";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(view.interval, c.interval);
    EXPECT_EQ(Cell(T::AddressCol, 2), "host.example");
    // The history was still read, exactly once.
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "history red"), 1);

    monitor.Exit();
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(ReadFile("Vigil.lst"), list);
    // Exit appends its stop line to the history that was read.
    EXPECT_EQ(ReadFile("Vigil.his"), "line one\r\n" + std::string(Stamp) + " Vigil stopped\r\n");
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFault, testing::Values(
    SettingsFaultCase{"TenBytes", std::string(10, '\x01'), "Read beyond end of file", 1000},
    SettingsFaultCase{"Unreadable", "", "I/O error 21", 1000},
    SettingsFaultCase{"ThresholdThatDoesNotConvert", RecordWithThreshold("abc"), "'abc' is not a valid integer value",
                      1000}),
    [](const auto& info) { return std::string(info.param.name); });

// As another user, who may write the folder but not read the files: the
// host list and the history are left as they are by every save until Start
// begins a new history, and the refusal is told once. Run in a child
// process that drops root, since root reads every file.
TEST_F(MonitorCommands, FilesAnotherUserMayNotReadAreNeverReplaced)
{
    // Changing the user needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "10.0.0.1");
    SaveStringGrid(saved);
    const std::string list = ReadFile("Vigil.lst");
    WriteFile("Vigil.his", "the owner's history\r\n");
    // Files only their owner may read, in a folder anyone may write.
    for (const char* file : {"Vigil.lst", "Vigil.his"}) ASSERT_EQ(::chmod(file, 0600), 0);
    ASSERT_EQ(::chmod(".", 0777), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Supplementary groups first, then the group, then the user, because once the user id is
        // dropped the process can no longer change its groups.
        const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                             ::setresuid(65534, 65534, 65534) == 0;
        std::string told;
        // The load may throw at the unreadable files; only what the saves do after it is checked.
        try {
            monitor.LoadAtStartUp();
        } catch (const Error&) {
        }
        Hosts({"typed by the other user"});
        try {
            // Messages from the save and any error the following Exit throws land in one string,
            // each closed by a bar. The expected string holds one message, so the refusal is told
            // once.
            monitor.SaveForSession([&told](const std::string& message) { told += message + "|"; });
            monitor.Exit();
        } catch (const Error& e) {
            told += std::string(e.what()) + "|";
        }
        monitor.Exit();  // the second Exit ends, quietly
        const bool fine = dropped && view.ended &&
                          told == "Vigil.lst could not be read, so Vigil leaves it as it is and saves nothing into "
                                  "it.\nVigil.his could not be read, so Vigil leaves it as it is and saves nothing "
                                  "into it|";
        // Expectations in the child do not reach the parent's results, so the child prints what
        // went wrong and reports through its exit status. _exit leaves without running the exit
        // handlers copied from the parent.
        if (!fine) std::fprintf(stderr, "dropped %d, ended %d, told: %s\n", dropped, view.ended, told.c_str());
        ::_exit(fine ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The owner's files keep their bytes after the child's saves.
    EXPECT_EQ(ReadFile("Vigil.lst"), list);
    EXPECT_EQ(ReadFile("Vigil.his"), "the owner's history\r\n");
}

// Start empties the history by design: from then on its file may be
// replaced, while a host list that could not be read stays as it is.
TEST_F(MonitorCommands, AnUnreadableHistoryIsKeptUntilStartAndTheHostListAfterIt)
{
    // Directories read as files that cannot be read; then files in their
    // places stand for another user's.
    for (const char* file : {"Vigil.lst", "Vigil.his"}) std::filesystem::create_directory(file);
    // The directories make the load throw.
    EXPECT_THROW(monitor.LoadAtStartUp(), Error);
    for (const char* file : {"Vigil.lst", "Vigil.his"}) {
        std::filesystem::remove(file);
        WriteFile(file, std::string("the owner's ") + file);
    }
    Hosts({"10.0.0.1"});
    // Clear refuses to save and leaves the owner's history untouched.
    EXPECT_THROW(monitor.Clear(), SaveRefused);
    EXPECT_EQ(ReadFile("Vigil.his"), "the owner's Vigil.his");

    Hosts({"10.0.0.1"});
    // Start empties the history and so replaces its file, yet the list it could not read is still
    // refused.
    EXPECT_THROW(Start(), SaveRefused);
    EXPECT_EQ(ReadFile("Vigil.lst"), "the owner's Vigil.lst");
    EXPECT_EQ(ReadFile("Vigil.his"), std::string(Stamp) + " Vigil started\r\n");
}

// A command left with an open quote in a file edited by hand runs nothing
// and ends no load: the host list and the history are read, the other
// settings apply, and the fault is told.
TEST_F(MonitorCommands, StartupGoesOnPastACommandThatCannotBeSplit)
{
    SettingsValues stored;
    // A command with an open quote stored beside an ordinary interval.
    stored.SetPingInterval("250");
    stored.SetRunOnAlarm("notify 'open");
    stored.SaveSettings();
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "from file");
    SaveStringGrid(saved);
    EXPECT_THROW(monitor.LoadAtStartUp(), CommandTextError);
    // The interval is applied although the command is not.
    EXPECT_EQ(view.interval, 250);
    // No words are applied, so nothing would run on an alarm.
    EXPECT_TRUE(settings.AppliedRunOnAlarm().words.empty());
    EXPECT_EQ(Cell(T::AddressCol, 1), "from file");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "history red"), 1);
}

// A damaged block behind the settings record ends no load: the record and
// the host list are read, and the damage is told once, beside any failure
// of a later load.
struct DamagedBlockCase {
    const char* name;
    // Whether a directory stands in the history's place, which adds its own failure to the
    // message.
    bool historyUnreadable;
    const char* message;
};

class DamagedSettingsBlock : public test::HostMonitorTest, public testing::WithParamInterface<DamagedBlockCase> {};

TEST_P(DamagedSettingsBlock, LeavesTheStartupLoadsGoingAndIsToldOnce)
{
    SettingsValues stored;
    stored.SetPingInterval("250");
    stored.SetProbeAllHosts(true);
    stored.SaveSettings();
    std::string bytes = ReadFile("Vigil.cfg");
    bytes.back() ^= 1;  // the block's CRC
    WriteFile("Vigil.cfg", bytes);
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "from file");
    SaveStringGrid(saved);
    if (GetParam().historyUnreadable) std::filesystem::create_directory("Vigil.his");
    // Set true before the load, so reading false afterwards shows the block's default rather than
    // a value left standing.
    settings.SetProbeAllHosts(true);
    try {
        monitor.LoadAtStartUp();
        ADD_FAILURE() << "nothing told";
    } catch (const Error& e) {
        // Alone, the damage is the whole message. With the history unreadable, both faults come in
        // one message, one per line.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    EXPECT_EQ(view.interval, 250);
    EXPECT_FALSE(settings.ProbeAllHosts());
    EXPECT_EQ(Cell(T::AddressCol, 1), "from file");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "history red"), 1);
}

INSTANTIATE_TEST_SUITE_P(Loads, DamagedSettingsBlock, testing::Values(
    DamagedBlockCase{"Alone", false, "The extra settings in Vigil.cfg are damaged; their defaults apply."},
    DamagedBlockCase{"BesideAnUnreadableHistory", true,
                     "The extra settings in Vigil.cfg are damaged; their defaults apply.\n"
                     "Cannot open file Vigil.his"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
