// What the results' listeners hear of the monitor: every outcome of both
// cycles with the host as typed, the send time and the finer round-trip
// time, the failure that raised the alarm, and the ends of monitoring.
#include "HostMonitorFixture.h"

#include <algorithm>

namespace vigil {
namespace {

using T = MonitorTable;

// Records every ProbeEnded record in order and turns each monitoring event into a short word, so a
// single vector comparison checks the whole run of starts, stops, clears and exits.
struct HeardAll : OutcomeListener {
    std::vector<ProbeRecord> records;
    std::vector<std::string> events;
    void ProbeEnded(const ProbeRecord& record) override { records.push_back(record); }
    // The word carries the host count, so the expected list tells a start with two hosts from a
    // start with one.
    void MonitoringStarted(WallClock::time_point, const std::vector<SweepHost>& hosts) override
    {
        events.push_back("started " + std::to_string(hosts.size()));
    }
    void MonitoringEnded(WallClock::time_point, TrackingEnd why) override
    {
        // Any end other than Stop or Exit is folded into "other", so an unexpected reason fails
        // the comparison instead of passing unnoticed.
        events.push_back(why == TrackingEnd::Stop ? "stop" : why == TrackingEnd::Exit ? "exit" : "other");
    }
    void HostEnded(HostKey, WallClock::time_point, TrackingEnd why) override
    {
        // Only Cleared gets its own word here; any other reason for a single host's end shows up
        // as "host other".
        events.push_back(why == TrackingEnd::Cleared ? "cleared" : "host other");
    }
};

// Keeps each plan handed to Start, so a test can take a host's key from the plan and feed a sweep
// result for it back through the monitor.
struct RecordingSweeper : Sweeper {
    std::vector<SweepPlan> started;
    void Start(const SweepPlan& plan) override { started.push_back(plan); }
    void Offer(SweepPlan) override {}
    void Stop() override {}
};

class OutcomeListening : public test::HostMonitorTest {
protected:
    HeardAll heard;
    // The listener is added after the base SetUp has built the monitor. Tries 1 makes a host's
    // second failure in a row raise the alarm.
    void SetUp() override
    {
        HostMonitorTest::SetUp();
        monitor.Outcomes().Add(&heard);
        settings.SetTries("1");
    }
};

TEST_F(OutcomeListening, TheOneHostCycleTellsEachOutcomeWithTheTypedAddressNotTheResolvedName)
{
    settings.SetAlwaysResolve(true);
    // The second host carries a port, which is why its record has tcp set.
    Hosts({"10.0.0.1", "10.0.0.2:22"});
    table.SetText(T::LocationCol, 1, "Hall");
    // The reply's 1537 microseconds must reach the record unrounded, unlike the millisecond figure
    // the table shows.
    probe.script["10.0.0.1"] = {test::ScriptedProbe::Reply(2, "one.test", 1537)};
    // With AlwaysResolve, the first reply rewrites row 1 to one.test, so the second cycle probes
    // that name, and it is scripted to stay silent.
    probe.script["one.test"] = {test::ScriptedProbe::Silent("one.test")};
    Start();
    // Taken after Start, so the first record's send time must fall between this and the check that
    // follows it.
    const auto before = WallClock::now();
    Ticks(4);  // 10.0.0.1 answers, 10.0.0.2:22 fails, then one.test (as the row now reads) fails, 10.0.0.2:22 alarms

    ASSERT_EQ(heard.records.size(), 4u);
    const ProbeRecord& first = heard.records[0];
    EXPECT_TRUE(first.replied);
    EXPECT_EQ(first.microseconds, 1537u);
    EXPECT_EQ(first.address, "10.0.0.1");
    EXPECT_EQ(first.name, "one.test");
    EXPECT_EQ(first.location, "Hall");
    EXPECT_FALSE(first.tcp);
    EXPECT_GE(first.sent, before);
    EXPECT_LE(first.sent, WallClock::now());

    const ProbeRecord& third = heard.records[2];
    EXPECT_EQ(third.address, "10.0.0.1") << "the row shows the name; the store keeps the typed address";
    EXPECT_FALSE(third.replied);
    EXPECT_EQ(third.reason, "No response from");
    // The key stays with the host even though its row now reads a different name.
    EXPECT_EQ(third.key, first.key);

    EXPECT_TRUE(heard.records[1].tcp);
    EXPECT_FALSE(heard.records[1].alarm);
    EXPECT_TRUE(heard.records[3].alarm) << "the second failure in a row passes Tries 1";
}

TEST_F(OutcomeListening, TheTypedAddressOutlivesStopAndStartUntilTheRowIsEdited)
{
    settings.SetAlwaysResolve(true);
    Hosts({"10.0.0.1", "10.0.0.9"});
    probe.script["10.0.0.1"] = {test::ScriptedProbe::Reply(2, "one.test")};
    probe.script["one.test"] = {test::ScriptedProbe::Reply(2, "one.test")};
    Start();
    Ticks(2);
    monitor.StartStop(false);
    // After Stop the row still shows the resolved name, not the typed address.
    ASSERT_EQ(Cell(T::AddressCol, 1), "one.test");
    Start();
    Ticks(2);
    // Row 2 was never resolved, so its record shows its own address; the record before it is row
    // 1, reported by its typed address.
    EXPECT_EQ(heard.records.back().address, "10.0.0.9");
    EXPECT_EQ(heard.records[heard.records.size() - 2].address, "10.0.0.1") << "the row reads one.test since the run before";
    monitor.StartStop(false);
    // Only edits of the address cell replace the address kept for the row; after the final edit,
    // one.test is what the user typed and what the listener reports.
    table.EditText(T::AddressCol, 1, "10.0.0.1");
    probe.script["10.0.0.1"] = {test::ScriptedProbe::Silent("10.0.0.1")};
    table.EditText(T::AddressCol, 1, "one.test");  // typed by the user: now its address
    Start();
    Ticks(1);
    EXPECT_EQ(heard.records.back().address, "one.test");
}

TEST_F(OutcomeListening, ASweepResultCarriesItsOwnSendTimeAndStartStopClearAndExitAreTold)
{
    RecordingSweeper sweeper;
    monitor.SetSweeper(&sweeper);
    // With ProbeAllHosts, Start hands every host to the sweeper in one plan.
    settings.SetProbeAllHosts(true);
    Hosts({"a", "b"});
    Start();
    ASSERT_EQ(sweeper.started.size(), 1u);
    const HostKey b = sweeper.started[0].hosts[1].key;
    // A fixed send time far from the test's clock: the record can only match it if the time is
    // taken from the result rather than stamped on arrival.
    const auto sent = WallClock::from_time_t(1'700'000'000) + std::chrono::milliseconds(250);
    // A result for host b that did not reply, with status NoEchoReply.
    monitor.ApplySweepResults({{b, {false, 0, "b", EchoStatus::NoEchoReply, 0}, sent, false}});
    ASSERT_EQ(heard.records.size(), 1u);
    EXPECT_EQ(heard.records[0].sent, sent);
    EXPECT_EQ(heard.records[0].address, "b");

    monitor.StartStop(false);
    monitor.StartStop(false);  // a second Stop tells nothing more
    // Makes the view's Ask answer yes, so Clear goes ahead and ends both hosts.
    view.answer = true;
    monitor.Clear();
    RunReleasedCommands();
    Start();  // nothing to start
    Hosts({"c"});
    Start();
    // Exit reports "exit" while monitoring runs, not "stop".
    monitor.Exit();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"started 2", "stop", "cleared", "cleared", "started 1", "exit"}))
        << "Clear ends both hosts; a Start without hosts starts nothing";
}

}  // namespace
}  // namespace vigil
