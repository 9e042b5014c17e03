/*
 * Tests the monitor in sweep mode: Start hands the Sweeper a plan of every host, each tick offers
 * a fresh plan, and the test feeds results back through ApplySweepResults as the window would.
 * Results find their row by HostKey rather than by row number. Sorting waits for the sweep's
 * completion marker, and a result is dropped once its host has changed or gone, or the sweep was
 * stopped. RecordingSweeper keeps every plan so KeyOf can read the keys the monitor gave. DateText
 * writes each result's send time as "at N", so a date cell shows which result wrote it.
 */
#include "HostMonitorFixture.h"

#include "Common/Errors.h"

#include <algorithm>

namespace vigil {
namespace {

using T = MonitorTable;

// Records what the monitor asks of the sweep.
struct RecordingSweeper : Sweeper {
    std::vector<SweepPlan> started, offered;
    // Counts Stop calls; StartStop(false) during a sweeping run makes one.
    int stops = 0;
    void Start(const SweepPlan& plan) override { started.push_back(plan); }
    void Offer(SweepPlan plan) override { offered.push_back(std::move(plan)); }
    void Stop() override { ++stops; }
};

// A monitor that sweeps: results are made up by the test and handed back
// as the window does.
class SweepResults : public test::HostMonitorTest {
protected:
    RecordingSweeper sweeper;

    void SetUp() override
    {
        HostMonitorTest::SetUp();
        monitor.SetSweeper(&sweeper);
        // A result sent at time 100 shows "at 100" in its date cell.
        monitor.DateText = [](std::time_t when) { return "at " + std::to_string(when); };
        settings.SetProbeAllHosts(true);
    }

    // The key the monitor gave the host, from the latest plan.
    HostKey KeyOf(const std::string& host) const
    {
        // The newest offered plan, or the Start plan when no tick has offered one yet.
        const SweepPlan& plan = sweeper.offered.empty() ? sweeper.started.back() : sweeper.offered.back();
        const auto found = std::find_if(plan.hosts.begin(), plan.hosts.end(), [&](const SweepHost& h) { return h.text == host; });
        EXPECT_NE(found, plan.hosts.end()) << host;
        // A missing host has already failed the check above; key 0 lets the test go on.
        return found == plan.hosts.end() ? 0 : found->key;
    }
    static SweepResult Reply(HostKey key, std::uint32_t ms, std::time_t sent = 1)
    {
        // A reply whose name is NameUnavailable, so applying it never renames the row.
        return {key, {true, ms, NameUnavailable, EchoStatus::None, ms * 1000}, WallTime(sent), false};
    }
    static SweepResult Silent(HostKey key, std::time_t sent = 1)
    {
        return {key, {false, 0, "", EchoStatus::NoEchoReply, 0}, WallTime(sent), false};
    }
    static std::chrono::system_clock::time_point WallTime(std::time_t sent) { return std::chrono::system_clock::from_time_t(sent); }
    int RowOf(const std::string& host)
    {
        // The row holding the host's address, or 0 when no data row holds it.
        for (int row = 1; row <= T::LastDataRow; ++row)
            if (Cell(T::AddressCol, row) == host) return row;
        return 0;
    }
};

TEST_F(SweepResults, StartLatchesTheModeAndEachTickOffersEveryHostInsteadOfProbingOne)
{
    Hosts({"a", "b", "c"});
    probe.timeOut = 700;
    Start();
    ASSERT_TRUE(monitor.Sweeping());
    ASSERT_EQ(sweeper.started.size(), 1u);
    // Changing the setting mid-run does not switch the running monitor out of sweep mode.
    settings.SetProbeAllHosts(false);  // from the next Start on
    Ticks(2);
    EXPECT_TRUE(probe.probed.empty());
    EXPECT_FALSE(view.busy);
    ASSERT_EQ(sweeper.offered.size(), 2u);
    const SweepPlan& plan = sweeper.offered.back();
    ASSERT_EQ(plan.hosts.size(), 3u);
    EXPECT_EQ(plan.hosts[2].text, "c");
    // The plan's threshold is taken from the probe's timeout, 700 here.
    EXPECT_EQ(plan.threshold, std::chrono::milliseconds(700));

    monitor.StartStop(false);
    EXPECT_EQ(sweeper.stops, 1);
    Start();
    // The next Start reads the setting again and then probes one host per tick.
    EXPECT_FALSE(monitor.Sweeping());
    Ticks(1);
    EXPECT_EQ(probe.probed, std::vector<std::string>{"a"});
    EXPECT_EQ(sweeper.offered.size(), 2u);
}

TEST_F(SweepResults, AResultLandsOnItsHostsRowWhereverAutosortMovedIt)
{
    settings.SetAutoSort(true);
    Hosts({"fast", "slow", "gone"});
    Start();
    Ticks(1);
    const HostKey fast = KeyOf("fast"), slow = KeyOf("slow"), gone = KeyOf("gone");
    monitor.ApplySweepResults({Reply(fast, 2, 100), Reply(slow, 40, 101), Silent(gone, 102)});
    EXPECT_EQ(RowOf("fast"), 1) << "no sort before the sweep's results are all in";
    // Only the completion marker lets autosort run, and it puts the slowest first: silent gone,
    // then slow at 40, then fast at 2.
    monitor.ApplySweepResults({SweepResult::Complete()});
    EXPECT_EQ(RowOf("gone"), 1);
    EXPECT_EQ(RowOf("slow"), 2);
    EXPECT_EQ(RowOf("fast"), 3);
    EXPECT_EQ(Cell(T::TimeCol, 3), "2");
    EXPECT_EQ(Cell(T::DateCol, 3), "at 100");
    EXPECT_EQ(Cell(T::TimeCol, 1), "> 3000");
    EXPECT_EQ(Cell(T::DateCol, 1), "at 102");
    EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Red);

    // Two results for one host in one batch: the later, failed one wins the row, Tries goes to 1,
    // and the host's figures count all three results.
    monitor.ApplySweepResults({Reply(fast, 7, 200), Silent(fast, 201)});
    EXPECT_EQ(Cell(T::TimeCol, 3), "> 3000");
    EXPECT_EQ(Cell(T::TriesCol, 3), "1");
    EXPECT_EQ(Cell(T::DateCol, 3), "at 201");
    EXPECT_EQ(table.Outcomes(3).Count(), 3);
    // Without a new completion marker, no re-sort happens.
    EXPECT_EQ(Cell(T::TimeCol, 2), "40");
}

TEST_F(SweepResults, AResultIsDroppedOnceItsHostChangedOrWentButNotWhenResolveRenamedIt)
{
    struct Case {
        const char* name;
        void (*change)(MonitorTable& table, HostMonitor& monitor);
        bool lands;
    };
    const Case cases[] = {
        {"nothing changed", [](MonitorTable&, HostMonitor&) {}, true},
        {"the address edited", [](MonitorTable& t, HostMonitor&) { t.EditText(T::AddressCol, 2, "other"); }, false},
        {"the address erased", [](MonitorTable& t, HostMonitor&) { t.EditText(T::AddressCol, 2, ""); }, false},
        {"the row cleared", [](MonitorTable& t, HostMonitor&) { t.ClearRow(2); }, false},
        {"the table cleared", [](MonitorTable&, HostMonitor& m) { m.Clear(); }, false},
        {"the same text typed again", [](MonitorTable& t, HostMonitor&) { t.EditText(T::AddressCol, 2, "b"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table and a fresh run, which StartStop(false) at the
        // bottom ends.
        table.ClearStringGrid();
        Hosts({"a", "b"});
        Start();
        Ticks(1);
        const HostKey b = KeyOf("b");
        c.change(table, monitor);
        monitor.ApplySweepResults({Reply(b, 9)});
        // Typing the same address again keeps the key; every other change drops the result.
        EXPECT_EQ(Cell(T::TimeCol, 2) == "9", c.lands);
        // Row 1 stays empty in every case, since the result carries b's key only.
        EXPECT_EQ(Cell(T::TimeCol, 1), "");
        monitor.StartStop(false);
    }
}

TEST_F(SweepResults, ResolveRenamesTheHostAndItsLaterResultsStillLand)
{
    settings.SetAlwaysResolve(true);
    Hosts({"10.0.1.2"});
    Start();
    Ticks(1);
    const HostKey host = KeyOf("10.0.1.2");
    // A result whose name differs from the row's renames the row, and the host keeps its key.
    monitor.ApplySweepResults({{host, {true, 3, "answer.test", EchoStatus::None, 3000}, WallTime(1), false}});
    EXPECT_EQ(Cell(T::AddressCol, 1), "answer.test");
    monitor.ApplySweepResults({Reply(host, 4)});
    EXPECT_EQ(Cell(T::TimeCol, 1), "4");
    EXPECT_EQ(Cell(T::AddressCol, 1), "answer.test") << "Name unavailable renames nothing";
}

TEST_F(SweepResults, TheAlarmFiresAtTheFailedRequestAfterTheLimitWithTheRequestsDate)
{
    settings.SetTries("2");
    Hosts({"a", "b"});
    Start();
    Ticks(1);
    const HostKey a = KeyOf("a");
    for (const char* tries : {"1", "2"}) {
        monitor.ApplySweepResults({Silent(a, 5)});
        // Two failures raise Tries to 1 and then 2 with no notice, since Tries 2 allows that many.
        EXPECT_EQ(Cell(T::TriesCol, 1), tries);
        EXPECT_TRUE(view.notices.empty());
    }
    // The third failure passes the limit: Tries resets to 0 and the alarm starts.
    monitor.ApplySweepResults({Silent(a, 7), SweepResult::Complete()});
    EXPECT_EQ(Cell(T::TriesCol, 1), "0");
    EXPECT_TRUE(view.alarmTimer);
    ASSERT_EQ(view.notices.size(), 1u);
    // The alarm line is stamped "at 7", the failed request's send time, not the fixture's clock
    // stamp.
    EXPECT_EQ(history.Text(), std::string(Stamp) + " Vigil started\r\nat 7 No response from a\r\n");
    EXPECT_EQ(view.historyShown, 1);
}

// Hears every outcome the monitor tells.
struct HeardOutcomes : OutcomeListener {
    std::vector<ProbeRecord> heard;
    void ProbeEnded(const ProbeRecord& record) override { heard.push_back(record); }
};

// A failure that does not count (a later request of the host has been
// answered) joins the host's figures and its listeners, but leaves Tries,
// the row and the alarm alone; counted, the same failure raises the alarm.
TEST_F(SweepResults, AFailureThatDoesNotCountLeavesTriesTheRowAndTheAlarmAlone)
{
    settings.SetTries("0");  // the first counted failure raises the alarm
    Hosts({"a"});
    Start();
    Ticks(1);
    HeardOutcomes listener;
    monitor.Outcomes().Add(&listener);
    const HostKey a = KeyOf("a");
    SweepResult earlier = Silent(a, 100);
    earlier.counted = false;
    const std::string tries = Cell(T::TriesCol, 1), historyBefore = history.Text();
    // The uncounted failure comes after the reply at 101, yet the row keeps the reply's 4 and its
    // date.
    monitor.ApplySweepResults({Reply(a, 4, 101), earlier, SweepResult::Complete()});
    EXPECT_EQ(Cell(T::TimeCol, 1), "4");
    EXPECT_EQ(Cell(T::DateCol, 1), "at 101");
    EXPECT_EQ(Cell(T::TriesCol, 1), tries);
    EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Black);
    EXPECT_TRUE(view.notices.empty());
    EXPECT_EQ(history.Text(), historyBefore);
    EXPECT_EQ(table.Outcomes(1).Count(), 2) << "every outcome counts in the host's figures";
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_TRUE(listener.heard[0].counted);
    EXPECT_FALSE(listener.heard[1].counted);
    EXPECT_FALSE(listener.heard[1].replied);
    EXPECT_EQ(listener.heard[1].reason, "No response from");
    EXPECT_FALSE(listener.heard[1].alarm);

    // The host's next failure is counted and, with Tries 0, raises the alarm.
    monitor.ApplySweepResults({Silent(a, 102)});
    EXPECT_EQ(view.notices.size(), 1u);
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_TRUE(listener.heard[2].counted);
    EXPECT_TRUE(listener.heard[2].alarm);
    // The listener is a local whose address the monitor holds, so it is removed before it goes out
    // of scope.
    monitor.Outcomes().Remove(&listener);
}

// Until its name is found a host only shows so in its row: no Tries, no
// alarm, no history line, nothing told; its first result takes the row over.
TEST_F(SweepResults, AHostWhoseNameIsStillUnknownShowsItInItsRowOnly)
{
    settings.SetTries("0");
    Hosts({"named.test", "b"});
    Start();
    Ticks(1);
    HeardOutcomes listener;
    monitor.Outcomes().Add(&listener);
    const HostKey named = KeyOf("named.test");
    const std::string tries = Cell(T::TriesCol, 1), historyBefore = history.Text();
    for (int sweep = 0; sweep < 3; ++sweep)
        monitor.ApplySweepResults({SweepResult::NameUnknown(named), SweepResult::Complete()});
    EXPECT_EQ(Cell(T::DateCol, 1), "Looking up name");
    EXPECT_EQ(Cell(T::AddressCol, 1), "named.test");
    EXPECT_EQ(Cell(T::TriesCol, 1), tries);
    EXPECT_TRUE(view.notices.empty());
    EXPECT_EQ(history.Text(), historyBefore);
    // No outcome joins the host's figures while its name is unknown.
    EXPECT_EQ(table.Outcomes(1).Count(), 0);
    EXPECT_TRUE(listener.heard.empty());
    monitor.ApplySweepResults({Reply(named, 3, 50)});
    EXPECT_EQ(Cell(T::DateCol, 1), "at 50");
    EXPECT_EQ(Cell(T::TimeCol, 1), "3");
    monitor.Outcomes().Remove(&listener);
}

TEST_F(SweepResults, StopDropsEveryResultStillToComeAndMovesNothing)
{
    Hosts({"a"});
    Start();
    Ticks(1);
    const auto callsBefore = view.calls.size();
    const HostKey a = KeyOf("a");
    monitor.ApplySweepResults({Reply(a, 5)});
    // Applying a result makes no "show cell" call on the view.
    EXPECT_EQ(std::count(view.calls.begin() + static_cast<long>(callsBefore), view.calls.end(), "show cell"), 0);
    monitor.PressStartStop(false);  // at once: no tick holds it back
    EXPECT_EQ(sweeper.stops, 1);
    EXPECT_FALSE(monitor.Sweeping());
    // After the stop, a late failure is dropped: the row keeps 5 and Tries 0.
    monitor.ApplySweepResults({Silent(a, 9)});
    EXPECT_EQ(Cell(T::TimeCol, 1), "5");
    EXPECT_EQ(Cell(T::TriesCol, 1), "0");
}

TEST_F(SweepResults, AFailingTriesTextIsReportedOnceTheOtherHostsResultsHaveLanded)
{
    Hosts({"a", "b"});
    Start();
    Ticks(1);
    // A Tries cell holding "x" makes applying a's failure throw, yet b's reply still lands before
    // the throw.
    table.SetText(T::TriesCol, 1, "x");
    EXPECT_THROW(monitor.ApplySweepResults({Silent(KeyOf("a")), Reply(KeyOf("b"), 6)}), Error);
    EXPECT_EQ(Cell(T::TimeCol, 2), "6");
}

}  // namespace
}  // namespace vigil
