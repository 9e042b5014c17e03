/*
 * Checks that the monitor tells its view of each change of a host's state, one alarm when a host
 * goes down and one recovery when it answers again, and never of repeated results. The fixture
 * builds its own monitor on a view that records each event with the command words applied. It
 * scripts one host's results as a string of A and F and runs one tick per letter. Kinds turns the
 * recorded events into a string of v and ^, so each case compares a single string.
 */
#include "HostMonitorFixture.h"

#include "MainForm/HostStateChanges.h"

namespace vigil {
namespace {

using T = MonitorTable;
using test::ScriptedProbe;

// The monitor's view, noting each change of a host's state it is told.
class ChangesView : public test::RecordingView {
public:
    std::vector<HostEvent> events;
    std::vector<std::vector<std::string>> commands;
    void HostStateChanged(const HostEvent& event, const AppliedCommand& command) override
    {
        events.push_back(event);
        commands.push_back(command.words);
    }
};

class StateChanges : public test::HostMonitorTest {
protected:
    ChangesView changes;
    // Declared after changes, so the view it holds is built first, since members are constructed
    // in declaration order; the probe, settings and history come from the base fixture.
    HostMonitor watched{changes, probe, settings, history};

    void SetUp() override
    {
        HostMonitorTest::SetUp();
        // A fixed clock, so each event's time compares equal to Stamp until a test swaps the
        // clock.
        watched.Now = [] { return std::string(Stamp); };
        watched.WriteCaptions();
    }
    // The host answers (A) or fails (F) at each of the next ticks.
    void Probe(const std::string& host, const std::string& results)
    {
        // The new script replaces whatever the host had. ScriptedProbe keeps the last entry of a
        // queue, so the host repeats its final result on any later tick.
        auto& queue = probe.script[host];
        queue.clear();
        for (char result : results)
            queue.push_back(result == 'A' ? ScriptedProbe::Reply(1, host) : ScriptedProbe::Silent(host));
        // One tick per letter, so "FAAA" runs four ticks.
        for (std::size_t i = 0; i < results.size(); ++i) watched.RunTick();
    }
    std::string Kinds() const
    {
        std::string kinds;
        for (const HostEvent& event : changes.events) kinds += event.kind == HostEvent::Alarm ? "v" : "^";
        return kinds;
    }
};

struct ChangeCase {
    const char* name;
    const char* tries;
    const char* results;
    const char* changes;  // v an alarm, ^ a recovery
};

class StateChangeCases : public StateChanges, public testing::WithParamInterface<ChangeCase> {};

// Across the cases, an alarm comes after tries plus one failures in a row. With tries 1, "FAFFA"
// fails once, answers, fails twice for the alarm, then answers for the recovery, giving "v^".
TEST_P(StateChangeCases, OneEventPerChangeOfState)
{
    settings.SetTries(GetParam().tries);
    settings.SetAlwaysResolve(false);
    watched.Table().SetText(T::AddressCol, 1, "10.0.0.9");
    watched.StartStop(true);
    Probe("10.0.0.9", GetParam().results);
    EXPECT_EQ(Kinds(), GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(Results, StateChangeCases, testing::Values(
    ChangeCase{"AnsweringHostNone", "0", "AAAA", ""},
    ChangeCase{"DownFromStartOnce", "0", "FFFFF", "v"},
    ChangeCase{"RepeatedAlarmsOnce", "1", "FFFFFF", "v"},
    ChangeCase{"FailuresWithoutAlarmNone", "2", "AFFAFFA", ""},
    ChangeCase{"FirstAnswerAfterAlarmOnly", "0", "FAAA", "v^"},
    ChangeCase{"DownAgainAfterAnswering", "1", "FFAFFFFAFF", "v^v^v"},
    ChangeCase{"AnswerBeforeTheAlarmResetsNothing", "1", "FAFFA", "v^"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two hosts with tries 0: a's two failures give one alarm, and b fails and then answers, so the
// third event is b's recovery. Stopping and starting again forgets that a was down, so its next
// failure alarms anew.
TEST_F(StateChanges, EachHostChangesOnItsOwnAndStartForgetsTheirStates)
{
    settings.SetTries("0");
    settings.SetAlwaysResolve(false);
    watched.Table().SetText(T::AddressCol, 1, "a");
    watched.Table().SetText(T::AddressCol, 2, "b");
    watched.StartStop(true);
    Probe("a", "F");
    Probe("b", "F");
    Probe("a", "F");
    Probe("b", "A");
    EXPECT_EQ(Kinds(), "vv^");
    EXPECT_EQ(changes.events[2].address, "b");

    watched.StartStop(false);
    watched.StartStop(true);
    Probe("a", "F");
    EXPECT_EQ(Kinds(), "vv^v") << "a host still down at Start changes again at its first alarm";
}

TEST_F(StateChanges, EventsCarryTheRowTheProbeTimeAndTheAppliedCommand)
{
    settings.SetTries("0");
    settings.SetAlwaysResolve(true);
    // Only the command in place at ApplySettings goes with an event. The text set after it is
    // never applied, and the quoted 'a b' arrives as one word.
    settings.SetRunOnAlarm("notify 'a b'");
    settings.ApplySettings(watched.PingTimer(), probe);
    settings.SetRunOnAlarm("not applied");
    auto& table = watched.Table();
    table.SetText(T::AddressCol, 1, "10.0.0.9");
    table.SetText(T::LocationCol, 1, "hall");
    table.SetText(T::CommentCol, 1, "rack 2");
    watched.StartStop(true);
    // Two ticks: the first cannot resolve the address, and the second answers under a name that
    // Resolve writes into the address cell.
    probe.script["10.0.0.9"] = {ScriptedProbe::Unresolved("10.0.0.9"), ScriptedProbe::Reply(1, "gate.example")};
    watched.RunTick();
    // A new clock before the second tick, so the recovery's time differs from the alarm's.
    watched.Now = [] { return std::string("12/15/26 10:00:01"); };
    watched.RunTick();

    ASSERT_EQ(changes.events.size(), 2u);
    const HostEvent& alarm = changes.events[0];
    EXPECT_EQ(alarm.reason, "Unable to resolve hostname");
    EXPECT_EQ(alarm.address, "10.0.0.9");
    EXPECT_EQ(alarm.location, "hall");
    EXPECT_EQ(alarm.description, "");
    EXPECT_EQ(alarm.comment, "rack 2");
    EXPECT_EQ(alarm.time, Stamp);
    const HostEvent& recovery = changes.events[1];
    EXPECT_EQ(recovery.kind, HostEvent::Recovery);
    EXPECT_EQ(recovery.reason, "Answering again");
    EXPECT_EQ(table.Text(T::AddressCol, 1), "gate.example");
    EXPECT_EQ(recovery.address, "10.0.0.9") << "the address its alarm named";
    EXPECT_EQ(recovery.time, "12/15/26 10:00:01");
    EXPECT_EQ(changes.commands[1], (std::vector<std::string>{"notify", "a b"}));
}

}  // namespace
}  // namespace vigil
