#include "HostMonitorFixture.h"

#include "Common/CommandWords.h"
#include "Common/Errors.h"
#include "MainForm/HostListFile.h"

namespace vigil {
namespace {

using T = MonitorTable;
using test::ReadFile;
using test::WriteFile;

class MonitorCommands : public test::HostMonitorTest {};

TEST_F(MonitorCommands, StartRefusedWithoutAnAddressInRowOne)
{
    Hosts({"c", "", "e"}, 3);
    history.AddLine("kept");
    view.alarmTimer = true;
    Start();
    EXPECT_FALSE(view.alarmTimer) << "the press silences the alarm all the same";
    EXPECT_FALSE(view.buttonDown);
    EXPECT_FALSE(view.pingTimer);
    EXPECT_EQ(history.Text(), "kept\r\n");
    EXPECT_EQ(Cell(T::AddressCol, 3), "c");
}

TEST_F(MonitorCommands, StartResetsPacksAndLogs)
{
    Hosts({"a", "", "c", "", "e"});
    table.SetText(T::TimeCol, 3, "> 3000");
    table.SetTag(T::AddressCol, 3, T::Red);
    table.SetText(T::TriesCol, 3, "4");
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
    EXPECT_EQ(history.Text(), std::string(Stamp) + " Vigil started\r\n");
}

TEST_F(MonitorCommands, StopKeepsTableAndCursor)
{
    Hosts({"a", "b"});
    Start();
    Ticks(1);
    monitor.StartStop(false);
    EXPECT_FALSE(view.pingTimer);
    EXPECT_TRUE(monitor.BlankingOn());
    EXPECT_FALSE(view.running);
    EXPECT_EQ(table.PingRow, 2);
    EXPECT_EQ(Cell(T::TriesCol, 1), "1");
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
    auto pending = monitor.BeginTick();
    monitor.Clear();
    EXPECT_EQ(Cell(T::AddressCol, 1), "a");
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
    std::filesystem::create_directory("Vigil.lst");  // a directory where the list goes
    WriteFile("Vigil.his", "old history\r\n");
    EXPECT_THROW(monitor.Exit(), IoError);
    EXPECT_FALSE(view.ended);
    EXPECT_EQ(ReadFile("Vigil.his"), "old history\r\n");
    EXPECT_EQ(history.Text(), "") << "the stop line comes only after the list is saved";
}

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

    table.SetText(T::AddressCol, 4, "host");
    table.SetText(T::LocationCol, 4, "kept");
    monitor.BlankRowWithoutAddress();
    EXPECT_EQ(Cell(T::LocationCol, 4), "kept");
}

TEST_F(MonitorCommands, FindSelectsTheRowOrSaysSo)
{
    Hosts({"server1", "Server2"});
    table.Col = 5;
    monitor.FindHost("Server");
    EXPECT_EQ(table.Row, 2);
    EXPECT_EQ(table.Col, 5);
    monitor.FindHost("SERVER");
    EXPECT_EQ(table.Row, 2);
    EXPECT_EQ(view.findMessages, std::vector<std::string>{"Could not find \"SERVER\""});
}

TEST_F(MonitorCommands, StartupLoadsInOrderOnce)
{
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "from file");
    SaveStringGrid(saved);
    WriteFile("Vigil.his", "line one\n");
    monitor.LoadAtStartUp();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"hint 50000", "interval 1000", "history red"}));
    EXPECT_EQ(probe.timeOut, 3000);
    EXPECT_TRUE(probe.alwaysResolve);
    EXPECT_EQ(Cell(T::AddressCol, 1), "from file");
    EXPECT_EQ(Cell(T::AddressCol, 0), "Address");
    EXPECT_EQ(history.Text(), "line one\r\n");

    table.SetText(T::AddressCol, 1, "typed since");
    monitor.LoadAtStartUp();
    EXPECT_EQ(Cell(T::AddressCol, 1), "typed since") << "a rebuilt window loads nothing again";
}

TEST_F(MonitorCommands, StartupEndsAtTheFirstFailingLoad)
{
    std::string record(27, '\0');
    record[0] = 3;
    record.replace(1, 3, "abc");  // a threshold that does not convert
    record[15] = 4;
    record.replace(16, 4, "1000");
    WriteFile("Vigil.cfg", record);
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "never loaded");
    SaveStringGrid(saved);
    EXPECT_THROW(monitor.LoadAtStartUp(), Error);
    EXPECT_EQ(view.interval, 1000) << "the interval before the bad threshold is in force";
    EXPECT_EQ(Cell(T::AddressCol, 1), "");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "history red"), 0);
}

// A command left with an open quote in a file edited by hand runs nothing
// and ends no load: the host list and the history are read, the other
// settings apply, and the fault is told.
TEST_F(MonitorCommands, StartupGoesOnPastACommandThatCannotBeSplit)
{
    SettingsValues stored;
    stored.SetPingInterval("250");
    stored.SetRunOnAlarm("notify 'open");
    stored.SaveSettings();
    MonitorTable saved;
    saved.SetText(T::AddressCol, 1, "from file");
    SaveStringGrid(saved);
    EXPECT_THROW(monitor.LoadAtStartUp(), CommandTextError);
    EXPECT_EQ(view.interval, 250);
    EXPECT_TRUE(settings.AppliedRunOnAlarm().empty());
    EXPECT_EQ(Cell(T::AddressCol, 1), "from file");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "history red"), 1);
}

// A damaged block behind the settings record ends no load: the record and
// the host list are read, and the damage is told once, beside any failure
// of a later load.
struct DamagedBlockCase {
    const char* name;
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
    settings.SetProbeAllHosts(true);
    try {
        monitor.LoadAtStartUp();
        ADD_FAILURE() << "nothing told";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    EXPECT_EQ(view.interval, 250);
    EXPECT_FALSE(settings.ProbeAllHosts());
    EXPECT_EQ(Cell(T::AddressCol, 1), "from file");
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "history red"),
              GetParam().historyUnreadable ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Loads, DamagedSettingsBlock, testing::Values(
    DamagedBlockCase{"Alone", false, "The extra settings in Vigil.cfg are damaged; their defaults apply."},
    DamagedBlockCase{"BesideAnUnreadableHistory", true,
                     "The extra settings in Vigil.cfg are damaged; their defaults apply.\n"
                     "Cannot open file Vigil.his"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
