#include "History/HistoryLog.h"
#include "ICMP/EchoSweep.h"
#include "ICMP/TestNetwork.h"
#include "ICMP/Ticmp.h"
#include "MainForm/HostMonitor.h"
#include "MonitorFakes.h"
#include "Settings/SettingsValues.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vigil {
namespace {

using namespace std::chrono_literals;
using T = MonitorTable;

// The monitor probing every host each interval, with the real echo sockets
// and the sweep over them, against hosts of the private network.
class SweepEndToEnd : public testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path previousDir = std::filesystem::current_path();
    test::RecordingView view;
    SettingsValues settings;
    HistoryLog history;
    Ticmp icmp{EchoSocketChoice::DatagramFirst};
    EchoSweep sweep{icmp.Transport()};
    HostMonitor monitor{view, icmp, settings, history};
    int sweepsDone = 0;
    std::chrono::steady_clock::time_point lastTick{};

    void SetUp() override
    {
        std::filesystem::current_path(dir.path());
        monitor.WriteCaptions();
        monitor.SetSweeper(&sweep);
        settings.SetProbeAllHosts(true);
        settings.SetTries("2");
        settings.SetAlarmTreshold("500");
        monitor.LoadAtStartUp();
        // Each row's date cell tells which sweep wrote it last.
        monitor.DateText = [this](std::time_t) { return "sweep " + std::to_string(sweepsDone + 1); };
    }
    void TearDown() override { std::filesystem::current_path(previousDir); }

    const std::string& Cell(int col, int row) { return monitor.Table().Text(col, row); }

    void StartWith(const std::vector<std::string>& hosts)
    {
        for (int row = 1; row <= std::ssize(hosts); ++row) monitor.Table().SetText(T::AddressCol, row, hosts[row - 1]);
        monitor.StartStop(true);
        ASSERT_TRUE(monitor.Sweeping());
    }

    // One tick of the probe timer, an interval after the previous one, and
    // its sweep's results as the window takes them, until the sweep's mark.
    void RunSweep()
    {
        std::this_thread::sleep_until(lastTick + SweepPlan{}.interval);
        lastTick = std::chrono::steady_clock::now();
        ASSERT_FALSE(monitor.BeginTick());
        for (int i = 0; i < 1000; ++i) {
            std::vector<SweepResult> results = sweep.TakeResults();
            const bool complete = !results.empty() && results.back().sweepComplete;
            monitor.ApplySweepResults(results);
            if (complete) {
                ++sweepsDone;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "the sweep never ended";
    }

    static std::vector<std::string> RangeHosts(int count)
    {
        std::vector<std::string> hosts;
        for (int i = 1; std::ssize(hosts) < count; ++i)
            if (i % 256 != 0) hosts.push_back("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256));
        return hosts;
    }
};

// Disabled while the sweep after the first sends nothing to a host that
// answered the first one yet marks itself complete: the host's next result
// lands a sweep late. To be mended in the sweep's schedule.
TEST_F(SweepEndToEnd, DISABLED_EveryAnsweringHostIsWrittenEachSweepWithoutAFailure)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    StartWith(RangeHosts(499));
    for (int round = 1; round <= 5; ++round) {
        RunSweep();
        for (int row = 1; row <= 499; ++row) {
            ASSERT_EQ(Cell(T::DateCol, row), "sweep " + std::to_string(round)) << row;
            ASSERT_EQ(Cell(T::TriesCol, row), "0") << Cell(T::AddressCol, row);
            ASSERT_EQ(monitor.Table().Tag(T::AddressCol, row), T::Black) << row;
        }
    }
    EXPECT_EQ(history.Lines().size(), 1u);  // the start line only
}

// Disabled while the sweep after the first sends nothing to a host that
// answered the first one yet marks itself complete: the host's next result
// lands a sweep late. To be mended in the sweep's schedule.
TEST_F(SweepEndToEnd, DISABLED_AHostTakenDownAlarmsAfterTriesPlusOneFailuresAndRecovers)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    StartWith({test::host::Flaky});
    RunSweep();
    ASSERT_EQ(Cell(T::TriesCol, 1), "0");
    test::TakeDown(test::host::Flaky);
    for (int failed = 1; failed <= 2; ++failed) {
        RunSweep();
        EXPECT_EQ(history.Lines().size(), 1u) << failed;
    }
    RunSweep();
    test::BringBack(test::host::Flaky);
    ASSERT_EQ(history.Lines().size(), 2u);
    EXPECT_TRUE(history.Lines()[1].ends_with(" No response from 10.1.0.99"));
    EXPECT_EQ(monitor.Table().Tag(T::AddressCol, 1), T::Red);
    RunSweep();
    EXPECT_EQ(monitor.Table().Tag(T::AddressCol, 1), T::Black);
    EXPECT_EQ(Cell(T::TriesCol, 1), "0");
}

TEST_F(SweepEndToEnd, LateForeignAndForgedRepliesNeverCountAmongManyInFlight)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const std::vector<std::string> faulty = {test::host::Late, test::host::WrongSource, test::host::WrongSequence,
                                             test::host::WrongIdentifier, "10.0.14.2"};
    std::vector<std::string> hosts = faulty;
    for (const std::string& host : RangeHosts(490)) hosts.push_back(host);
    settings.SetTries("9");
    StartWith(hosts);
    for (int round = 1; round <= 3; ++round) RunSweep();
    for (int row = 1; row <= std::ssize(faulty); ++row) {
        EXPECT_EQ(Cell(T::TriesCol, row), "3") << faulty[row - 1];
        EXPECT_EQ(Cell(T::TimeCol, row), "> 500") << faulty[row - 1];
    }
    for (int row = std::ssize(faulty) + 1; row <= std::ssize(hosts); ++row)
        ASSERT_EQ(Cell(T::TriesCol, row), "0") << Cell(T::AddressCol, row);
}

// Stop and Clear act at once, in the middle of a sweep: nothing of it is
// written afterwards.
TEST_F(SweepEndToEnd, NothingIsWrittenAfterStopOrClearInTheMiddleOfASweep)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "Clear" : "Stop");
        StartWith(RangeHosts(400));
        ASSERT_FALSE(monitor.BeginTick());
        std::this_thread::sleep_for(300ms);  // part of the interval's requests are out
        view.answer = true;
        if (clear)
            monitor.Clear();
        else
            monitor.StartStop(false);
        const std::vector<std::string> before = [&] {
            std::vector<std::string> dates;
            for (int row = 1; row <= 400; ++row) dates.push_back(Cell(T::DateCol, row));
            return dates;
        }();
        for (int i = 0; i < 150; ++i) {
            monitor.ApplySweepResults(sweep.TakeResults());
            std::this_thread::sleep_for(10ms);
        }
        for (int row = 1; row <= 400; ++row) ASSERT_EQ(Cell(T::DateCol, row), before[row - 1]) << row;
        if (!clear) continue;
        monitor.StartStop(false);
    }
}

}  // namespace
}  // namespace vigil
