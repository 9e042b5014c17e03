/*
 * Checks when HostMonitor begins probes relative to its ping timer. A timer tick that arrives
 * while a probe is in flight is refused by BeginTick but remembered. After FinishTick, and once
 * held-back commands are released, BeginMissedTick starts the next probe; several missed ticks
 * still yield only one. Commands queued with RunCommand during a probe, such as Stop or a settings
 * change, run before that missed tick and can drop it. A fake-clock loop then checks that probes
 * begin every interval or every probe time, whichever is longer.
 */
#include "HostMonitorFixture.h"

#include "Settings/SettingsDialogLogic.h"

#include <functional>
#include <optional>
#include <utility>

namespace vigil {
namespace {

using test::ScriptedProbe;

class TickCadence : public test::HostMonitorTest {
protected:
    // Records commands as they run, to show that the held-back command ran.
    std::vector<std::string> order;

    // A tick begun by the timer is in flight; the timer ticks again meanwhile.
    std::optional<PendingProbe> TickInFlightAndTimerTicksAgain()
    {
        Hosts({"a", "b"});
        Start();
        auto pending = monitor.BeginTick();
        EXPECT_TRUE(pending);
        // This refused tick, arriving while the probe of "a" is in flight, is the tick later made
        // up by BeginMissedTick.
        EXPECT_FALSE(monitor.BeginTick());
        return pending;
    }
};

TEST_F(TickCadence, TimerTickDuringTheProbeBeginsTheNextTickOnceTheCommandsHaveRun)
{
    auto pending = TickInFlightAndTimerTicksAgain();
    monitor.RunCommand([&] { order.push_back("command"); });
    monitor.FinishTick(*pending, ScriptedProbe::Silent("a"));
    EXPECT_FALSE(monitor.BeginMissedTick()) << "the held-back command runs first";
    RunReleasedCommands();
    auto next = monitor.BeginMissedTick();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->host, "b");
    EXPECT_EQ(order, std::vector<std::string>{"command"});
    EXPECT_FALSE(monitor.BeginMissedTick()) << "missed ticks are not made up";
}

TEST_F(TickCadence, NoTimerTickDuringTheProbeLeavesTheNextTickToTheTimer)
{
    Hosts({"a"});
    Start();
    auto pending = monitor.BeginTick();
    monitor.FinishTick(*pending, ScriptedProbe::Silent("a"));
    EXPECT_FALSE(monitor.BeginMissedTick());
    // With no tick missed, the timer's next BeginTick starts the probe.
    EXPECT_TRUE(monitor.BeginTick());
}

TEST_F(TickCadence, StopHeldBackDuringTheProbeDropsTheMissedTick)
{
    auto pending = TickInFlightAndTimerTicksAgain();
    monitor.PressStartStop(false);
    monitor.FinishTick(*pending, ScriptedProbe::Silent("a"));
    RunReleasedCommands();
    // The stop runs only once released; it stops the timer and also drops the missed tick.
    EXPECT_FALSE(view.pingTimer);
    EXPECT_FALSE(monitor.BeginMissedTick());
}

// A button of the settings dialog pressed during the probe, with the
// interval it sets.
struct SettingsCase {
    const char* name;
    void (SettingsDialogLogic::*button)();
    const char* interval;
};

class SettingsHeldBack : public TickCadence, public testing::WithParamInterface<SettingsCase> {};

// The new interval takes hold at once: 0 stops the ticks, and a longer one
// leaves the next tick to the timer's new count.
TEST_P(SettingsHeldBack, NewIntervalDropsTheMissedTick)
{
    // The dialog works on the same settings, ping timer and probe as the monitor.
    SettingsDialogLogic dialog{settings, monitor.PingTimer(), probe};
    auto pending = TickInFlightAndTimerTicksAgain();
    // The interval is set before the queued button runs, so Apply or Ok reads it after the probe
    // finishes.
    settings.SetPingInterval(GetParam().interval);
    monitor.RunCommand([&] { std::invoke(GetParam().button, dialog); });
    monitor.FinishTick(*pending, ScriptedProbe::Silent("a"));
    RunReleasedCommands();
    // "1000" keeps the interval unchanged, yet the missed tick is still dropped.
    EXPECT_EQ(view.interval, std::stoi(GetParam().interval));
    EXPECT_FALSE(monitor.BeginMissedTick());
}

INSTANTIATE_TEST_SUITE_P(Buttons, SettingsHeldBack, testing::Values(
    SettingsCase{"ApplyZero", &SettingsDialogLogic::Apply, "0"},
    SettingsCase{"OkZero", &SettingsDialogLogic::Ok, "0"},
    SettingsCase{"ApplyLonger", &SettingsDialogLogic::Apply, "5000"},
    SettingsCase{"ApplySame", &SettingsDialogLogic::Apply, "1000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe cycle on a fake clock: the timer ticks every interval, each
// probe takes probeMs, and the window's part is played in time order.
struct CadenceCase {
    const char* name;
    int interval;
    int probeMs;
    std::vector<int> starts;  // when the first probes begin
};

class Cadence : public TickCadence, public testing::WithParamInterface<CadenceCase> {};

TEST_P(Cadence, ProbesBeginEveryIntervalOrProbeTimeWhicheverIsLonger)
{
    const CadenceCase& c = GetParam();
    Hosts({"a", "b", "c"});
    Start();
    std::vector<int> starts;
    std::optional<PendingProbe> inFlight;
    // endsAt is when the current probe ends; nextTimerTick is the fake-clock time of the next
    // timer tick, first at one interval.
    int endsAt = 0, nextTimerTick = c.interval;
    auto begin = [&](std::optional<PendingProbe> pending, int now) {
        if (!pending) return;
        starts.push_back(now);
        inFlight = pending;
        endsAt = now + c.probeMs;
    };
    while (starts.size() < c.starts.size()) {
        // Using <= finishes a probe before a timer tick at the same instant. Interval 1000, probe
        // 1500: start at 1000, end at 2500; the tick at 2000 is refused; the missed tick starts at
        // 2500; the tick at 3000 is refused; 4000 ties, so the next probe starts at 4000.
        if (inFlight && endsAt <= nextTimerTick) {
            monitor.FinishTick(*std::exchange(inFlight, std::nullopt), ScriptedProbe::Silent("a"));
            RunReleasedCommands();
            // If no tick was missed, begin gets nothing and the loop waits for the next timer
            // tick.
            begin(monitor.BeginMissedTick(), endsAt);
        } else {
            begin(monitor.BeginTick(), nextTimerTick);
            nextTimerTick += c.interval;
        }
    }
    EXPECT_EQ(starts, c.starts);
}

INSTANTIATE_TEST_SUITE_P(Times, Cadence, testing::Values(
    CadenceCase{"ProbeLongerThanInterval", 1000, 1500, {1000, 2500, 4000, 5500, 7000}},
    CadenceCase{"DefaultsOnASilentHost", 1000, 3001, {1000, 4001, 7002, 10003}},
    CadenceCase{"ProbeJustLongerThanInterval", 1000, 1001, {1000, 2001, 3002, 4003}},
    CadenceCase{"ProbeAsLongAsInterval", 1000, 1000, {1000, 2000, 3000, 4000}},
    CadenceCase{"ProbeShorterThanInterval", 2000, 1500, {2000, 4000, 6000, 8000}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
