/*
 * Tests that each history line and the host list reach Vigil.his and Vigil.lst as the events
 * happen, and how save failures are reported. A failure is forced by creating a directory where a
 * file would go. A file's failure is reported once and then stays quiet until a save of that file
 * works again, while the command or tick still completes. Shutdown covers the exit and
 * session-save requests, which report failures through a callback instead of throwing. The fixture
 * puts hosts on rows 1 and 3 so that Start's packing of the list can be seen.
 */
#include "HostMonitorFixture.h"

#include "Common/Errors.h"
#include "MainForm/HostListFile.h"

#include <filesystem>

namespace vigil {
namespace {

using T = MonitorTable;

class SaveAtOnce : public test::HostMonitorTest {
protected:
    void SetUp() override
    {
        HostMonitorTest::SetUp();
        // With Tries 0 a host's first failure raises its alarm, so one tick after Start writes a
        // No response line.
        settings.SetTries("0");
        Hosts({"10.0.0.1"}, 1);
        Hosts({"10.0.0.3"}, 3);
    }
    // A history line as the files hold it: stamp, event and CRLF, so the event text starts with a
    // space, e.g. Line(" Vigil stopped").
    std::string Line(const char* event) const { return std::string(Stamp) + event + "\r\n"; }
    // The message Start throws, empty when it throws none.
    std::string StartFailure()
    {
        try {
            Start();
        } catch (const Error& e) {
            return e.what();
        }
        return {};
    }
};

// Declared ahead so that EventCase's function can take a HistoryEvent before the class is defined.
class HistoryEvent;

// A history line the program adds, and what the file holds right after it.
struct EventCase {
    const char* name;
    std::function<void(HistoryEvent&)> run;
    std::string history;
};

class HistoryEvent : public SaveAtOnce, public testing::WithParamInterface<EventCase> {
public:
    // These wrappers make the fixture's protected members reachable from the lambdas in the case
    // table, which are not members.
    void Start() { SaveAtOnce::Start(); }
    void Ticks(int n) { SaveAtOnce::Ticks(n); }
    HostMonitor& Monitor() { return monitor; }
};

TEST_P(HistoryEvent, IsInTheFileAtOnce)
{
    GetParam().run(*this);
    // The file and the in-memory history both hold the expected text right after the event, with
    // no later save in between.
    EXPECT_EQ(test::ReadFile("Vigil.his"), GetParam().history);
    EXPECT_EQ(history.Text(), GetParam().history);
}

// The stamp that the fixture's clock gives.
const std::string Stamp = "12/15/26 10:00:00";
const std::string Started = Stamp + " Vigil started\r\n";
INSTANTIATE_TEST_SUITE_P(Events, HistoryEvent, testing::Values(
    EventCase{"Start", [](HistoryEvent& t) { t.Start(); }, Started},
    EventCase{"Alarm", [](HistoryEvent& t) { t.Start(); t.Ticks(1); },
              Started + Stamp + " No response from 10.0.0.1\r\n"},
    EventCase{"Clear", [](HistoryEvent& t) { t.Monitor().Clear(); },
              Stamp + " Vigil cleared\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveAtOnce, StartSavesTheHostListPacked)
{
    Start();
    MonitorTable saved;
    // LoadStringGrid fills a fresh table from Vigil.lst: row 3's host has moved up to row 2, and
    // row 3 is empty.
    LoadStringGrid(saved);
    EXPECT_EQ(saved.Text(T::AddressCol, 1), "10.0.0.1");
    EXPECT_EQ(saved.Text(T::AddressCol, 2), "10.0.0.3");
    EXPECT_EQ(saved.Text(T::AddressCol, 3), "");
    EXPECT_EQ(test::ReadFile("Vigil.lst"), HostList::Encode(table));
}

// 17 characters of 3 bytes: compaction keeps 16 of them, and so do the
// saved file and the table loaded from it.
TEST_F(SaveAtOnce, StartCutsALongLocationBeforeAWholeCharacterAndSavesItSo)
{
    std::string location;
    // 17 repeats of 3 bytes make 51 bytes; the first 48 bytes are 16 whole characters.
    for (int i = 0; i < 17; ++i) location += "\xe6\x9d\xb1";
    const std::string kept = location.substr(0, 48);
    table.SetText(T::LocationCol, 1, location);
    Start();
    EXPECT_EQ(Cell(T::LocationCol, 1), kept);

    const std::string bytes = test::ReadFile("Vigil.lst");
    EXPECT_NE(bytes.find(kept), std::string::npos);
    // The first 49 bytes, 16 characters plus the first byte of the 17th, appear nowhere in the
    // file.
    EXPECT_EQ(bytes.find(location.substr(0, 49)), std::string::npos);
    MonitorTable saved;
    LoadStringGrid(saved);
    EXPECT_EQ(saved.Text(T::LocationCol, 1), kept);
}

// With the history file unwritable the first failing save reports its
// error and the same file failing again stays quiet, yet the command or
// tick is whole and monitoring goes on.
TEST_F(SaveAtOnce, AFailingSaveThrowsAfterTheStepsAndMonitoringGoesOn)
{
    std::filesystem::create_directory("Vigil.his");
    // Start throws only after its steps are done: the ping timer, the running state, the first
    // ping row, the start line and the list save all took place.
    EXPECT_THROW(Start(), Error);
    EXPECT_TRUE(view.pingTimer);
    EXPECT_TRUE(view.running);
    EXPECT_EQ(table.PingRow, 1);
    EXPECT_EQ(history.Text(), Line(" Vigil started"));
    EXPECT_EQ(HostList::Encode(table), test::ReadFile("Vigil.lst")) << "the list is saved all the same";

    EXPECT_NO_THROW(Ticks(1)) << "the same file failing again";
    EXPECT_EQ(table.PingRow, 2) << "the tick moved on";
    EXPECT_FALSE(monitor.TickInFlight());
    EXPECT_FALSE(view.busy);
    EXPECT_NO_THROW(Ticks(2)) << "the second host's alarm line, then no new line";
    // Three lines: the start line and one alarm line per host; the failed saves lost none of them
    // from memory.
    EXPECT_EQ(history.LineCount(), 3u);

    EXPECT_NO_THROW(monitor.Clear());
    EXPECT_EQ(Cell(T::AddressCol, 1), "");
    // Clear still empties the table and adds its line, the fourth.
    EXPECT_EQ(history.LineCount(), 4u);
}

// Once a save of the file works again, its next failure is reported again;
// the host list's failure is its own, and Exit reports every failure.
TEST_F(SaveAtOnce, AFileFailingAgainAfterASuccessfulSaveIsReportedAgain)
{
    std::filesystem::create_directory("Vigil.his");
    EXPECT_THROW(Start(), Error);
    EXPECT_NO_THROW(Ticks(1));

    // With the directory gone the next save succeeds, and that success rearms reporting for this
    // file.
    std::filesystem::remove("Vigil.his");
    EXPECT_NO_THROW(Ticks(2)) << "the second host's alarm line, saved";
    EXPECT_EQ(test::ReadFile("Vigil.his"), history.Text());

    std::filesystem::remove("Vigil.his");
    std::filesystem::create_directory("Vigil.his");
    std::filesystem::remove("Vigil.lst");
    std::filesystem::create_directory("Vigil.lst");
    // Both files fail again after the history save worked, so Start reports again.
    EXPECT_EQ(StartFailure(), "I/O error 21.\nStream write error");
    EXPECT_EQ(StartFailure(), "") << "both files failing again";
    EXPECT_THROW(monitor.Exit(), Error);
    // Exit reports even failures that were already reported once, and a failing Exit leaves the
    // view unended.
    EXPECT_FALSE(view.ended);
}

TEST_F(SaveAtOnce, BothSavesFailingAtStartReportBoth)
{
    std::filesystem::create_directory("Vigil.his");
    std::filesystem::create_directory("Vigil.lst");
    EXPECT_EQ(StartFailure(), "I/O error 21.\nStream write error");  // EISDIR, at the rename
}

class Shutdown : public SaveAtOnce {
protected:
    std::vector<std::string> reported;
    // Failures reach the reported list through the callback instead of being thrown.
    void ExitAtShutdown()
    {
        monitor.ExitAtShutdown([this](const std::string& message) { reported.push_back(message); });
    }
    // The request comes while a probe that gets no reply is in flight.
    void ExitDuringProbe(bool inLookup)
    {
        // LoadAtStartUp comes first: before it, no exit request writes anything, as
        // BeforeTheStartUpLoadsNothingIsWritten shows.
        monitor.LoadAtStartUp();
        Start();
        const auto pending = monitor.BeginTick();
        probe.lookingUp = inLookup;
        ExitAtShutdown();
        // A probe still looking up its name does not hold the exit back; a probe awaiting its
        // reply does, until FinishTick.
        EXPECT_EQ(view.ended, inLookup);
        monitor.FinishTick(*pending, test::ScriptedProbe::Silent("10.0.0.1"));
        // Once the tick has finished, the released commands run, and the program has ended in both
        // cases.
        RunReleasedCommands();
        EXPECT_TRUE(view.ended);
        EXPECT_TRUE(reported.empty());
        EXPECT_FALSE(monitor.BeginTick()) << "no tick begins once the program is ending";
    }
};

TEST_F(Shutdown, SavesAsExitDoesThenEnds)
{
    monitor.LoadAtStartUp();
    Start();
    Ticks(1);
    ExitAtShutdown();
    EXPECT_TRUE(view.ended);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(test::ReadFile("Vigil.lst"), HostList::Encode(table));
    EXPECT_EQ(test::ReadFile("Vigil.his"), history.Text());
    EXPECT_TRUE(history.Text().ends_with(Line(" Vigil stopped")));

    ExitAtShutdown();
    // Still three lines: start, alarm and the one stop line.
    EXPECT_EQ(history.LineCount(), 3u) << "a second request adds no second stop line";
}

TEST_F(Shutdown, AFailingSaveIsReportedTheOtherStillRunsAndTheProgramEnds)
{
    monitor.LoadAtStartUp();
    std::filesystem::create_directory("Vigil.lst");
    ExitAtShutdown();
    EXPECT_TRUE(view.ended);
    // Only the list fails; the history save still runs and, since Start never ran, holds the stop
    // line alone.
    EXPECT_EQ(reported, std::vector<std::string>{"I/O error 21"});
    EXPECT_EQ(test::ReadFile("Vigil.his"), Line(" Vigil stopped"));
}

TEST_F(Shutdown, WaitsForTheProbeInFlight)
{
    ExitDuringProbe(false);
    // The silent reply landed before the exit, so the row shows the timeout and history gets the
    // alarm line.
    EXPECT_EQ(Cell(T::TimeCol, 1), "> 3000");
    EXPECT_EQ(test::ReadFile("Vigil.his"), Started + Line(" No response from 10.0.0.1") + Line(" Vigil stopped"));
}

TEST_F(Shutdown, DoesNotWaitForAProbesNameLookup)
{
    ExitDuringProbe(true);
    EXPECT_EQ(Cell(T::TimeCol, 1), "") << "the row keeps its old result";
    EXPECT_EQ(test::ReadFile("Vigil.his"), Started + Line(" Vigil stopped"));
}

TEST_F(Shutdown, TheSessionsSaveRequestSavesAsTheFilesStandAndTheProgramRunsOn)
{
    monitor.LoadAtStartUp();
    Start();
    Ticks(1);
    table.SetText(T::CommentCol, 3, "core");
    // The session save rewrites the history file from memory even after the file was deleted.
    std::filesystem::remove("Vigil.his");
    monitor.SaveForSession([this](const std::string& message) { reported.push_back(message); });
    EXPECT_FALSE(view.ended);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(test::ReadFile("Vigil.lst"), HostList::Encode(table));
    EXPECT_EQ(test::ReadFile("Vigil.his"), Started + Line(" No response from 10.0.0.1"));

    std::filesystem::remove("Vigil.lst");
    std::filesystem::create_directory("Vigil.lst");
    monitor.SaveForSession([this](const std::string& message) { reported.push_back(message); });
    EXPECT_EQ(reported, std::vector<std::string>{"I/O error 21"});
    EXPECT_FALSE(view.ended);
    ExitAtShutdown();
    EXPECT_TRUE(view.ended);
    // Start, alarm and the stop line from the shutdown: the session saves added no line.
    EXPECT_EQ(history.LineCount(), 3u);
}

TEST_F(Shutdown, BeforeTheStartUpLoadsNothingIsWritten)
{
    test::WriteFile("Vigil.lst", "kept");
    ExitAtShutdown();
    EXPECT_TRUE(view.ended);
    // Without LoadAtStartUp the existing list stays as it was and no history file is made.
    EXPECT_EQ(test::ReadFile("Vigil.lst"), "kept");
    EXPECT_FALSE(std::filesystem::exists("Vigil.his"));
}

}  // namespace
}  // namespace vigil
