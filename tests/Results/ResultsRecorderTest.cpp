// What the recorder makes of the monitor's outcomes: minutes held until
// every request sent in them has ended, outages from the first failure of a
// run that raised the alarm to the next answer or Stop, through both cycles.
#include "MainForm/HostMonitorFixture.h"
#include "Results/ResultsRecorder.h"
#include "Results/ResultsWriter.h"
#include "Results/Database.h"
#include "TestSupport.h"

namespace vigil {
namespace {

using namespace std::chrono_literals;

// Keeps every job the recorder sends, in order, so tests can check what was sent and where it
// falls in the sequence, such as the first OpenFile or the last CloseFile.
struct CollectedJobs : ResultsSink {
    std::vector<ResultsJob> jobs;
    void Send(std::vector<ResultsJob> sent) override
    {
        for (ResultsJob& job : sent) jobs.push_back(std::move(job));
    }
    template <typename Kind>
    std::vector<Kind> All() const
    {
        // Picks out, as copies, the jobs that hold this alternative of the ResultsJob variant.
        std::vector<Kind> found;
        for (const ResultsJob& job : jobs)
            if (const Kind* kind = std::get_if<Kind>(&job)) found.push_back(*kind);
        return found;
    }
};

// Added to the outcomes before the recorder, it keeps each ended probe's record, and tests compare
// those send times with the recorder's outage times.
struct SentTimes : OutcomeListener {
    std::vector<ProbeRecord> records;
    void ProbeEnded(const ProbeRecord& record) override { records.push_back(record); }
};

// Keeps each plan given to Start so tests can take host keys from it; Offer and Stop do nothing,
// so the only sweep results are those a test passes to Swept.
struct PlanSweeper : Sweeper {
    std::vector<SweepPlan> started;
    void Start(const SweepPlan& plan) override { started.push_back(plan); }
    void Offer(SweepPlan) override {}
    void Stop() override {}
};

// A refusal by the given TCP host, whose outage reason reads "Connection refused by".
EchoOutcome Refused(const std::string& host) { return {false, 0, host, EchoStatus::ConnectionRefused, 0}; }

class ResultsRecorderTest : public test::HostMonitorTest {
protected:
    CollectedJobs sink;
    SentTimes heard;
    bool enabled = true;
    // The recorder's clock: tests move it to decide when a minute has settled and what time a stop
    // is given.
    WallClock::time_point now = WallClock::now();
    // The recorder reads the enabled flag as it works, so a test switches recording off and on by
    // changing the flag.
    ResultsRecorder recorder{sink, [this] { return enabled; }, [this] { return now; }};
    PlanSweeper sweeper;

    void SetUp() override
    {
        HostMonitorTest::SetUp();
        monitor.Outcomes().Add(&heard);
        monitor.Outcomes().Add(&recorder);
        settings.SetTries("1");
    }
    // Valid only after Start with the sweeper set; host is the index into the hosts of the latest
    // plan.
    HostKey SweepKey(int host) { return sweeper.started.back().hosts[static_cast<std::size_t>(host)].key; }
    void Swept(HostKey key, EchoOutcome outcome, WallClock::time_point sent)
    {
        monitor.ApplySweepResults({{key, std::move(outcome), sent, false}});
    }
};

TEST_F(ResultsRecorderTest, AnOutageThroughBothCyclesBeginsAtTheRunsFirstFailureAndEndsAtTheAnswerOrStop)
{
    Hosts({"10.0.0.1", "10.0.0.2:22"});
    probe.script["10.0.0.1"] = {test::ScriptedProbe::Reply(1, "10.0.0.1")};
    probe.script["10.0.0.2:22"] = {Refused("10.0.0.2:22"), Refused("10.0.0.2:22"), Refused("10.0.0.2:22"),
                                   test::ScriptedProbe::Reply(1, "10.0.0.2:22", 1200)};
    Start();
    Ticks(8);  // the TCP host: refused, refused (its alarm with Tries 1), refused, answered
    ASSERT_EQ(heard.records.size(), 8u);
    // With two hosts the ticks alternate, so the TCP host's records are at the odd indices: nth 0
    // is its first refusal and nth 3 its answer.
    const auto tcpSent = [&](int nth) { return UnixMs(heard.records[static_cast<std::size_t>(2 * nth + 1)].sent); };
    auto begun = sink.All<OutageBegun>();
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0].host.address, "10.0.0.2:22");
    EXPECT_EQ(begun[0].beganMs, tcpSent(0)) << "the first failure of the run, not the one that raised the alarm";
    EXPECT_EQ(begun[0].reason, "Connection refused by");
    auto ended = sink.All<OutageEnded>();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].beganMs, tcpSent(0));
    EXPECT_EQ(ended[0].endedMs, tcpSent(3)) << "the send time of the answered request";
    EXPECT_EQ(ended[0].endedBy, "answer");
    monitor.StartStop(false);

    settings.SetProbeAllHosts(true);
    monitor.SetSweeper(&sweeper);
    Start();
    // t0 is 20 s into its minute, so the three sends share one minute; the 250 ms shows that the
    // begin time keeps its milliseconds.
    const auto t0 = WallClock::from_time_t(1'700'000'000) + 250ms;
    Swept(SweepKey(0), test::ScriptedProbe::Silent("10.0.0.1"), t0);
    Swept(SweepKey(0), test::ScriptedProbe::Silent("10.0.0.1"), t0 + 1s);
    Swept(SweepKey(0), test::ScriptedProbe::Silent("10.0.0.1"), t0 + 2s);
    begun = sink.All<OutageBegun>();
    ASSERT_EQ(begun.size(), 2u) << "one outage however long the run";
    EXPECT_EQ(begun[1].host.address, "10.0.0.1");
    EXPECT_EQ(begun[1].beganMs, UnixMs(t0));
    EXPECT_EQ(begun[1].reason, "No response from");
    // The clock is set to the moment of stopping, so the end that Stop gives comes from the
    // recorder's clock and lies between stopped and the real time just after.
    const auto stopped = WallClock::now();
    now = stopped;
    monitor.StartStop(false);
    ended = sink.All<OutageEnded>();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].beganMs, UnixMs(t0));
    EXPECT_GE(ended[1].endedMs, UnixMs(stopped));
    EXPECT_LE(ended[1].endedMs, UnixMs(WallClock::now()));
    EXPECT_EQ(ended[1].endedBy, "stop");

    // Only rows of t0's minute count, and their sent figures add up to the three swept requests,
    // which had not settled when Stop came.
    std::int64_t sweptSent = 0;
    for (const MinuteRow& row : sink.All<MinuteRow>())
        if (row.minute == UnixMs(t0) / 60'000) sweptSent += row.figures.sent;
    EXPECT_EQ(sweptSent, 3) << "Stop writes the minutes in progress";
}

TEST_F(ResultsRecorderTest, AMinuteIsHeldUntilEveryRequestSentInItHasEndedAndItsFiguresCanBeReadMeanwhile)
{
    settings.SetProbeAllHosts(true);
    monitor.SetSweeper(&sweeper);
    Hosts({"a"});
    Start();
    // now is 62 s after the minute began: the 59 s reply belongs to this minute, the 61 s reply to
    // the next, and this minute is not written yet.
    const auto minute = WallClock::from_time_t(1'700'000'040);  // a minute's start
    now = minute + 62s;
    Swept(SweepKey(0), test::ScriptedProbe::Reply(0, "a", 300), minute + 59s);
    Swept(SweepKey(0), test::ScriptedProbe::Reply(0, "a", 500), minute + 61s);
    EXPECT_TRUE(sink.All<MinuteRow>().empty()) << "a request of the minute may still be waiting for its time-out";
    // MinuteInProgress gives the host's newest minute, here the next one, with only the 61 s send;
    // a host that is not monitored gives nothing.
    const auto live = recorder.MinuteInProgress("a");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->minute, UnixMs(minute) / 60'000 + 1);
    EXPECT_EQ(live->figures.sent, 1);
    EXPECT_FALSE(recorder.MinuteInProgress("b"));

    // One millisecond before the minute's end plus SettleMs, the time-out of a request sent at 58
    // s still joins the held minute.
    now = minute + 60s + std::chrono::milliseconds(ResultsRecorder::SettleMs) - 1ms;
    Swept(SweepKey(0), test::ScriptedProbe::Silent("a"), minute + 58s);  // its time-out, ended late
    EXPECT_TRUE(sink.All<MinuteRow>().empty());
    // At exactly the end plus SettleMs, the next result, which belongs to the following minute,
    // lets the held minute be written: two sent, one answered at 300 µs, and no jitter from a
    // single answer.
    now += 1ms;
    Swept(SweepKey(0), test::ScriptedProbe::Reply(0, "a", 400), minute + 62s);
    const auto rows = sink.All<MinuteRow>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].minute, UnixMs(minute) / 60'000);
    EXPECT_EQ(rows[0].figures, (Figures{2, 1, 300, 300, 300, {}}));
    EXPECT_EQ(recorder.MinuteInProgress("a")->figures.sent, 2);
}

TEST_F(ResultsRecorderTest, SwitchingRecordingOffOrClearingEndsTheOutagesAsStopAndWritesWhatIsHeld)
{
    settings.SetProbeAllHosts(true);
    monitor.SetSweeper(&sweeper);
    Hosts({"a", "b"});
    Start();
    ASSERT_TRUE(std::holds_alternative<OpenFile>(sink.jobs.at(0)));
    const auto t0 = WallClock::from_time_t(1'700'000'000);
    // Two silent results per host raise each host's alarm with Tries 1, which makes one outage for
    // each host.
    for (int host = 0; host < 2; ++host)
        for (auto sent : {t0, t0 + 1s}) Swept(SweepKey(host), test::ScriptedProbe::Silent("x"), sent);
    ASSERT_EQ(sink.All<OutageBegun>().size(), 2u);

    // The recorder notices the flag at the next result: it ends both outages as stop at its
    // clock's time rather than at the send time, and closes the file.
    enabled = false;
    now = t0 + 5s;
    Swept(SweepKey(0), test::ScriptedProbe::Silent("x"), t0 + 2s);
    ASSERT_EQ(sink.All<OutageEnded>().size(), 2u);
    for (const OutageEnded& ended : sink.All<OutageEnded>()) {
        EXPECT_EQ(ended.endedBy, "stop");
        EXPECT_EQ(ended.endedMs, UnixMs(now));
    }
    EXPECT_TRUE(std::holds_alternative<CloseFile>(sink.jobs.back()));
    const std::size_t closedAt = sink.jobs.size();
    // While recording is off, results are neither held nor sent.
    Swept(SweepKey(0), test::ScriptedProbe::Silent("x"), t0 + 3s);
    EXPECT_EQ(sink.jobs.size(), closedAt) << "nothing recorded while off";

    enabled = true;
    // The first result after switching on opens the file again, ahead of any other job, and the
    // two silent results for host 1 start a fresh run and a fresh outage.
    Swept(SweepKey(1), test::ScriptedProbe::Silent("x"), t0 + 3s);
    Swept(SweepKey(1), test::ScriptedProbe::Silent("x"), t0 + 4s);
    EXPECT_TRUE(std::holds_alternative<OpenFile>(sink.jobs.at(closedAt)));
    ASSERT_EQ(sink.All<OutageBegun>().size(), 3u) << "a new run after switching on";
    view.answer = true;
    monitor.Clear();
    // Clear takes effect in the released commands, and after that the open outage has ended as
    // stop.
    RunReleasedCommands();
    EXPECT_EQ(sink.All<OutageEnded>().size(), 3u);
    EXPECT_EQ(sink.All<OutageEnded>().back().endedBy, "stop");
}

// A pause ends the host's outage as a pause, and the host records nothing
// more until it is resumed; the other host goes on.
TEST_F(ResultsRecorderTest, APauseEndsTheOutageAsAPauseAndRecordsNothingMore)
{
    settings.SetProbeAllHosts(true);
    monitor.SetSweeper(&sweeper);
    Hosts({"a", "b"});
    Start();
    const auto t0 = WallClock::from_time_t(1'700'000'000);
    // Still within t0's minute, so nothing is written before the pause.
    now = t0 + 1s;  // the minute is still in progress
    for (auto sent : {t0, t0 + 1s}) Swept(SweepKey(0), test::ScriptedProbe::Silent("a"), sent);
    ASSERT_EQ(sink.All<OutageBegun>().size(), 1u);
    ASSERT_TRUE(sink.All<MinuteRow>().empty());

    now = t0 + 2s;
    monitor.PauseHosts({SweepKey(0)}, std::nullopt);
    RunReleasedCommands();
    ASSERT_EQ(sink.All<OutageEnded>().size(), 1u);
    EXPECT_EQ(sink.All<OutageEnded>()[0].endedBy, "pause");
    // Pausing writes what the paused host held at once, without waiting for its minute to settle.
    const std::size_t minutes = sink.All<MinuteRow>().size();
    EXPECT_EQ(minutes, 1u) << "what the paused host held is written";

    // A late result of the paused host adds nothing, so Stop writes only b's minute: one row more,
    // and it is b's.
    Swept(SweepKey(0), test::ScriptedProbe::Silent("a"), t0 + 3s);  // sent before the pause
    Swept(SweepKey(1), test::ScriptedProbe::Silent("b"), t0 + 3s);
    monitor.StartStop(false);
    const auto rows = sink.All<MinuteRow>();
    ASSERT_EQ(rows.size(), minutes + 1);
    EXPECT_EQ(rows.back().host.address, "b");
}

TEST_F(ResultsRecorderTest, WithResolveOnTheHostRowIsTheTypedAddressWithItsNameBeside)
{
    // A real writer on a file in a temporary folder, with its reports ignored and a recorder that
    // is always on, so the stored host rows can be read.
    test::TempDir folder;
    ResultsWriter writer(folder.File("Vigil.db"), [](const std::string&) {});
    ResultsRecorder toFile(writer, [] { return true; });
    monitor.Outcomes().Add(&toFile);
    settings.SetAlwaysResolve(true);
    Hosts({"10.0.0.1", "10.0.0.3"});
    // Later requests are scripted under one.test and go unanswered.
    probe.script["10.0.0.1"] = {test::ScriptedProbe::Reply(2, "one.test", 1537)};
    probe.script["one.test"] = {test::ScriptedProbe::Silent("one.test")};
    Start();
    Ticks(6);
    monitor.StartStop(false);
    // Finish lets the writer complete its jobs before the file is read; the recorder is removed
    // because it is destroyed before the fixture's monitor.
    writer.Finish();
    monitor.Outcomes().Remove(&toFile);

    Database db(folder.File("Vigil.db"), Database::Mode::ReadOnly);
    // The subquery sums each host's sent requests over its minutes; six ticks give three for each
    // host.
    Statement hosts = db.Prepare("SELECT address, name, (SELECT sum(sent) FROM minutes WHERE host = hosts.id) FROM hosts ORDER BY address");
    ASSERT_TRUE(hosts.Step());
    EXPECT_EQ(hosts.Text(0), "10.0.0.1");
    EXPECT_EQ(hosts.Text(1), "one.test") << "the name stays when the requests after it fail";
    EXPECT_EQ(hosts.Int(2), 3);
    ASSERT_TRUE(hosts.Step());
    EXPECT_EQ(hosts.Text(0), "10.0.0.3");
    EXPECT_EQ(hosts.Text(1), "");
    EXPECT_FALSE(hosts.Step()) << "one row per typed address";
}

}  // namespace
}  // namespace vigil
