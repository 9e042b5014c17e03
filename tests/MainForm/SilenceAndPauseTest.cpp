// Living with alarms: the bell silenced while monitoring goes on, and hosts
// paused for a while, passed over by both cycles until their pause ends.
#include "HostMonitorFixture.h"

#include "MainForm/HostListFile.h"

#include <algorithm>

namespace vigil {
namespace {

using T = MonitorTable;
using test::ScriptedProbe;
using namespace std::chrono_literals;

// The view, noting the pause timer and each change of a host's state.
class PauseView : public test::RecordingView {
public:
    // Each delay the monitor sets on the pause timer, or nullopt when it stops the timer.
    std::vector<std::optional<std::chrono::milliseconds>> pauseTimers;
    std::vector<HostEvent> events;
    void SetPauseTimer(std::optional<std::chrono::milliseconds> delay) override { pauseTimers.push_back(delay); }
    // Host state changes; a paused host must cause none.
    void HostStateChanged(const HostEvent& event, const AppliedCommand&) override { events.push_back(event); }
};

// Notes each outcome call by name, telling a paused end apart from any other end.
struct HeardPauses : OutcomeListener {
    std::vector<std::string> heard;
    void ProbeEnded(const ProbeRecord& record) override { heard.push_back("probe " + record.address); }
    void HostEnded(HostKey, WallClock::time_point, TrackingEnd why) override
    {
        heard.push_back(why == TrackingEnd::Paused ? "paused" : "ended");
    }
    void HostResumed(HostKey, WallClock::time_point) override { heard.push_back("resumed"); }
    void AlarmsSilenced() override { heard.push_back("silenced"); }
};

struct Sweeps : Sweeper {
    std::vector<SweepPlan> plans;
    // Start and Offer plans share one list, so plans.back() is always the latest plan.
    void Start(const SweepPlan& plan) override { plans.push_back(plan); }
    void Offer(SweepPlan plan) override { plans.push_back(std::move(plan)); }
    void Stop() override {}
};

class SilenceAndPause : public test::HostMonitorTest {
protected:
    PauseView pv;
    // A second monitor on the fixture's probe, settings and history, but with pv as its view. pv
    // is declared first because members are built in declaration order, and hosts comes after
    // watched for the same reason.
    HostMonitor watched{pv, probe, settings, history};
    MonitorTable& hosts = watched.Table();
    HeardPauses listener;
    // The monitor's clock; tests move it forward to let pauses run out.
    WallClock::time_point clock = WallClock::from_time_t(1797085800);

    void SetUp() override
    {
        HostMonitorTest::SetUp();
        // History lines carry the fixture's stamp, and pause ends are judged against the clock
        // member.
        watched.Now = [] { return std::string(Stamp); };
        watched.Clock = [this] { return clock; };
        watched.WriteCaptions();
        // The listener hears pauses, resumes and the silence.
        watched.Outcomes().Add(&listener);
    }
    void Put(const std::vector<std::string>& addresses)
    {
        // Addresses go into rows 1 onward, in order.
        for (std::size_t i = 0; i < addresses.size(); ++i)
            hosts.SetText(T::AddressCol, static_cast<int>(i) + 1, addresses[i]);
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) watched.RunTick();
    }
    HostKey Key(int row) const { return hosts.HostKeyOf(row); }
    // Alarm starts counted from the view's call log, e.g. 2 when a host alarms, answers and then
    // fails again.
    int AlarmsOn() const { return static_cast<int>(std::count(pv.calls.begin(), pv.calls.end(), "alarm on")); }
    // The addresses probed from index from onward, e.g. Probed(4) skips the first four probes.
    std::vector<std::string> Probed(std::size_t from = 0) const { return {probe.probed.begin() + static_cast<long>(from), probe.probed.end()}; }
};

TEST_F(SilenceAndPause, SilenceStopsTheBellWhileProbesAndHistoryGoOn)
{
    settings.SetTries("0");
    Put({"10.0.0.1", "10.0.0.2"});
    probe.script["10.0.0.2"] = {ScriptedProbe::Reply(1, "10.0.0.2"), ScriptedProbe::Silent("10.0.0.2")};
    watched.StartStop(true);
    Tick();  // 10.0.0.1 fails: its alarm
    ASSERT_TRUE(pv.alarmTimer);
    const std::string historyBefore = history.Text();

    watched.Silence();
    EXPECT_FALSE(pv.alarmTimer);
    EXPECT_TRUE(pv.pingTimer) << "monitoring goes on";
    EXPECT_EQ(pv.noticesWithdrawn, 0) << "the alarm's notices stay";
    EXPECT_EQ(listener.heard.back(), "silenced");

    Tick(2);  // 10.0.0.2 answers; 10.0.0.1 fails again: silenced, it rings no more
    EXPECT_EQ(probe.probed.size(), 3u);
    EXPECT_FALSE(pv.alarmTimer);
    EXPECT_EQ(pv.notices.size(), 1u);
    EXPECT_EQ(history.Text(), historyBefore);

    Tick(1);  // 10.0.0.2 fails: not in alarm when silenced, it rings
    EXPECT_TRUE(pv.alarmTimer);
    EXPECT_EQ(pv.notices.back().host, "10.0.0.2");
    EXPECT_EQ(history.Text(), historyBefore + Stamp + " No response from 10.0.0.2\r\n");
}

TEST_F(SilenceAndPause, AfterSilenceAHostThatAnsweredRingsAgainAndStartStopClearsTheSilence)
{
    settings.SetTries("0");
    Put({"10.0.0.1"});
    // Fails, fails, answers, fails: ticks one and four start an alarm, while tick two falls under
    // the silence.
    probe.script["10.0.0.1"] = {ScriptedProbe::Silent("10.0.0.1"), ScriptedProbe::Silent("10.0.0.1"),
                                ScriptedProbe::Reply(1, "10.0.0.1"), ScriptedProbe::Silent("10.0.0.1")};
    watched.StartStop(true);
    Tick();
    watched.Silence();
    Tick();
    EXPECT_EQ(AlarmsOn(), 1);
    Tick(2);  // answers, then fails: a change of its state
    EXPECT_EQ(AlarmsOn(), 2);
    EXPECT_TRUE(pv.alarmTimer);

    watched.Silence();
    watched.PressStartStop(false);
    watched.RunCommand([] {});
    watched.PressStartStop(true);
    const std::size_t noticed = pv.notices.size();
    Tick(2);  // a new run's alarm, then its repeat: both noticed again
    EXPECT_EQ(pv.notices.size(), noticed + 2) << "start/stop clears the silence with the alarm";
}

TEST_F(SilenceAndPause, AFifteenMinutePauseEndsByItselfAndTheHostIsProbedAgain)
{
    Put({"10.0.0.1", "10.0.0.2"});
    watched.StartStop(true);
    hosts.SetText(T::TimeCol, 1, "7");
    watched.PauseHosts({Key(1)}, 15min);
    // A timed pause arms the pause timer for its whole length.
    EXPECT_EQ(pv.pauseTimers.back(), std::optional(std::chrono::milliseconds(15min)));
    Tick(3);
    EXPECT_EQ(Probed(), (std::vector<std::string>{"10.0.0.2", "10.0.0.2", "10.0.0.2"}));
    EXPECT_EQ(hosts.Text(T::TimeCol, 1), "7") << "its row keeps its last result";

    clock += 14min + 59s;
    Tick();
    EXPECT_EQ(probe.probed.back(), "10.0.0.2");
    clock += 1s;
    Tick(2);
    EXPECT_EQ(Probed(4), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_FALSE(hosts.Paused(1));
    // No timed pause is left, so the timer is stopped.
    EXPECT_EQ(pv.pauseTimers.back(), std::nullopt);
    EXPECT_EQ(std::count(listener.heard.begin(), listener.heard.end(), "paused"), 1);
    EXPECT_EQ(std::count(listener.heard.begin(), listener.heard.end(), "resumed"), 1);
}

TEST_F(SilenceAndPause, StoppedThePauseTimerEndsThePauseAndResumeEndsOneAtOnce)
{
    Put({"10.0.0.1", "10.0.0.2", "10.0.0.3"});
    watched.PauseHosts({Key(1), Key(2)}, 1h);
    // A pause with no length lasts until the host is resumed.
    watched.PauseHosts({Key(3)}, std::nullopt);
    // The endless pause leaves the one-hour timer as it was.
    EXPECT_EQ(pv.pauseTimers.back(), std::optional(std::chrono::milliseconds(1h)));
    watched.ResumeHosts({Key(2)});
    EXPECT_TRUE(hosts.Paused(1));
    EXPECT_FALSE(hosts.Paused(2));
    clock += 1h;
    // The timer's call, with the clock at the hour, ends the pauses whose time is up even though
    // monitoring was never started.
    watched.PauseTimerTimer();
    EXPECT_FALSE(hosts.Paused(1));
    EXPECT_TRUE(hosts.Paused(3)) << "until resumed";
    EXPECT_EQ(pv.pauseTimers.back(), std::nullopt);
}

TEST_F(SilenceAndPause, OneHostOfThreePausedTheOthersKeepOneProbeATick)
{
    Put({"10.0.0.1", "10.0.0.2", "10.0.0.3"});
    watched.PauseHosts({Key(2)}, 8h);
    watched.StartStop(true);
    Tick(6);
    // Tick after tick, the probes skip row 2 and alternate between rows 1 and 3.
    EXPECT_EQ(Probed(), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.1", "10.0.0.3", "10.0.0.1",
                                                  "10.0.0.3"}));
    watched.PauseHosts({Key(1), Key(3)}, 8h);
    Tick(2);
    EXPECT_EQ(probe.probed.size(), 6u) << "every host paused: nothing is sent";
    // No tick is left waiting when there is nothing to probe.
    EXPECT_FALSE(watched.TickInFlight());
}

TEST_F(SilenceAndPause, APausedSilentHostGainsNoFailuresRaisesNoAlarmAndRunsNoCommand)
{
    settings.SetTries("0");
    Put({"10.0.0.1", "10.0.0.2"});
    probe.script["10.0.0.2"] = {ScriptedProbe::Reply(1, "10.0.0.2")};
    watched.StartStop(true);
    const std::string started = history.Text();
    watched.PauseHosts({Key(1)}, std::nullopt);
    Tick(4);
    EXPECT_EQ(hosts.Text(T::TriesCol, 1), "0");
    EXPECT_EQ(hosts.Tag(T::AddressCol, 1), T::Black);
    EXPECT_FALSE(pv.alarmTimer);
    EXPECT_TRUE(pv.notices.empty());
    EXPECT_TRUE(pv.events.empty());
    EXPECT_EQ(history.Text(), started) << "a pause writes no history line";
}

TEST_F(SilenceAndPause, TheSweepSendsNothingToAPausedHostAndDropsItsLateResult)
{
    settings.SetTries("0");
    settings.SetProbeAllHosts(true);
    Sweeps sweeps;
    watched.SetSweeper(&sweeps);
    Put({"10.0.0.1", "10.0.0.2"});
    watched.PauseHosts({Key(2)}, 15min);
    watched.StartStop(true);
    // The Start plan leaves out the host that was paused beforehand.
    ASSERT_EQ(sweeps.plans.size(), 1u);
    ASSERT_EQ(sweeps.plans[0].hosts.size(), 1u);
    EXPECT_EQ(sweeps.plans[0].hosts[0].text, "10.0.0.1");

    watched.PauseHosts({Key(1)}, 15min);  // after its request went out
    // A result for a host paused after its request went out is dropped: no failure is counted and
    // no notice is given.
    watched.ApplySweepResults({{Key(1), ScriptedProbe::Silent("10.0.0.1"), clock, false}});
    EXPECT_EQ(hosts.Text(T::TriesCol, 1), "0");
    EXPECT_TRUE(pv.notices.empty());
    Tick();
    // With both hosts paused, the next tick offers an empty plan.
    EXPECT_TRUE(sweeps.plans.back().hosts.empty());

    clock += 15min;
    Tick();
    // At 15 minutes both pauses have ended, and the plan holds both hosts again.
    EXPECT_EQ(sweeps.plans.back().hosts.size(), 2u);
}

TEST_F(SilenceAndPause, PausesOutliveStopExitAndARestart)
{
    Put({"10.0.0.1", "10.0.0.2", "10.0.0.3"});
    watched.PauseHosts({Key(2)}, 15min);
    watched.PauseHosts({Key(3)}, std::nullopt);
    watched.StartStop(true);
    watched.StartStop(false);
    // The pauses made here are found again by a new monitor that loads after this Exit.
    watched.Exit();

    PauseView again;
    HostMonitor restarted{again, probe, settings, history};
    restarted.Clock = [this] { return clock; };
    restarted.LoadAtStartUp();
    const MonitorTable& loaded = restarted.Table();
    EXPECT_FALSE(loaded.Paused(1));
    // A timed pause comes back as its end time, clock plus 15 minutes, as a time_t.
    EXPECT_EQ(loaded.Pause(2), HostPause{WallClock::to_time_t(clock + 15min)});
    // The endless pause comes back as a default HostPause, while row 1 is not paused at all.
    EXPECT_EQ(loaded.Pause(3), HostPause{});
    // The clock has not moved, so the loaded pause arms the timer for the full 15 minutes.
    EXPECT_EQ(again.pauseTimers.back(), std::optional(std::chrono::milliseconds(15min)));
}

}  // namespace
}  // namespace vigil
