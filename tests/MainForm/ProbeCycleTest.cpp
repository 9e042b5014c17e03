/*
 * Drives the host monitor's probe cycle through the HostMonitorTest fixture. Each tick probes the
 * host at the table's PingRow against a scripted probe, and the fake view records timers, notices
 * and history displays. The tests pin down several behaviours: failures count in the Tries column
 * up to the limit from the settings and raise the alarm one failure later, the reason text follows
 * the echo status, and a reply resets the row. They also fix where the cycle wraps, how autosort
 * and a tick in flight keep results on the right row, and when an alarm line is written to the
 * history. Commands given while a tick waits are held and run in order after it.
 */
#include "HostMonitorFixture.h"

#include "Common/Errors.h"

namespace vigil {
namespace {

using T = MonitorTable;
using test::ScriptedProbe;

class ProbeCycle : public test::HostMonitorTest {};

// With Tries 5, failures one to five only count and turn the row red; the sixth resets the count
// to 0, starts the alarm timer and writes one history line.
TEST_F(ProbeCycle, SilentHostCountsUpToTheLimitThenAlarmsOnce)
{
    settings.SetTries("5");
    Hosts({"10.0.0.9"});
    Start();
    for (const char* expected : {"1", "2", "3", "4", "5"}) {
        Ticks(1);
        EXPECT_EQ(Cell(T::TriesCol, 1), expected);
        EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Red);
        EXPECT_EQ(Cell(T::TimeCol, 1), "> 3000");
        EXPECT_FALSE(view.alarmTimer);
    }
    Ticks(1);
    EXPECT_EQ(Cell(T::TriesCol, 1), "0");
    EXPECT_TRUE(view.alarmTimer);
    // Stamp is the fixture's fixed timestamp, so whole history lines can be compared.
    EXPECT_EQ(history.Text(), std::string(Stamp) + " Vigil started\r\n" + Stamp + " No response from 10.0.0.9\r\n");
    EXPECT_EQ(view.historyShown, 1);

    Ticks(6);
    EXPECT_EQ(view.historyShown, 1) << "a host already named gets no second line";
    // The count restarted at 0, so six more failures reach the limit again and switch the alarm on
    // a second time, yet no second history line is written.
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "alarm on"), 2);
}

// failuresToAlarm is always one more than the limit the Tries text gives.
struct LimitCase {
    const char* tries;
    int failuresToAlarm;
};

class AlarmLimit : public ProbeCycle, public testing::WithParamInterface<LimitCase> {};

TEST_P(AlarmLimit, FiresAtTheFailureAfterTheLimit)
{
    settings.SetTries(GetParam().tries);
    Hosts({"h"});
    Start();
    Ticks(GetParam().failuresToAlarm - 1);
    EXPECT_FALSE(view.alarmTimer);
    Ticks(1);
    EXPECT_TRUE(view.alarmTimer);
}

// "0" alarms at the very first failure; " $A" alarms at the eleventh, so it is read as a limit of
// ten.
INSTANTIATE_TEST_SUITE_P(Limits, AlarmLimit, testing::Values(
    LimitCase{"0", 1}, LimitCase{"1", 2}, LimitCase{"5", 6}, LimitCase{" $A", 11}));

// A Tries box emptied while monitoring: its error is told at the first
// failure only, and the failures go on counting against the last number it
// held, so the alarm comes when it would have; a number again, and a later
// bad text is told again.
TEST_F(ProbeCycle, ATriesTextThatIsNoNumberIsToldOnceAndTheLastNumberCounts)
{
    settings.SetTries("2");
    Hosts({"10.0.0.9"});
    Start();
    Ticks(1);
    // Emptied after the first failure, while the count stands at 1.
    settings.SetTries("");
    // The error escapes from the tick itself, after the failure has been recorded.
    try {
        Ticks(1);
        ADD_FAILURE() << "nothing told";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
    EXPECT_EQ(Cell(T::TriesCol, 1), "2") << "the failure was counted";
    EXPECT_EQ(Cell(T::TimeCol, 1), "> 3000");
    // The cycle still moved on, wrapping to row 1 since there is one host.
    EXPECT_EQ(table.PingRow, 1);
    Ticks(1);
    EXPECT_TRUE(view.alarmTimer) << "the third failure is beyond the last Tries, 2";
    Ticks(2);
    // "x" follows the empty text with no number in between, so this failure tells nothing; the
    // number set next re-arms the report for the empty text after it.
    settings.SetTries("x");
    Ticks(1);
    settings.SetTries("1");
    Ticks(1);
    settings.SetTries("");
    EXPECT_THROW(Ticks(1), Error);
}

TEST_F(ProbeCycle, ReasonFollowsTheStatusAndNoBeepWhenInaudible)
{
    // Tries 0 alarms at each host's first failure; with the alarm inaudible, the alarm timer never
    // starts, yet history lines and notices still come.
    settings.SetTries("0");
    settings.SetAudibleAlarm(false);
    Hosts({"gone.example", "odd", "10.0.0.1:22"});
    probe.script["gone.example"] = {ScriptedProbe::Unresolved("gone.example")};
    // A status cast from a bare number, which the expected history reports as "Unknown error".
    probe.script["odd"] = {EchoOutcome{false, 0, "odd", static_cast<EchoStatus>(7), 0}};
    probe.script["10.0.0.1:22"] = {EchoOutcome{false, 0, "10.0.0.1:22", EchoStatus::ConnectionRefused, 0}};
    Start();
    Ticks(3);
    EXPECT_FALSE(view.alarmTimer);
    EXPECT_NE(history.Text().find("Unable to resolve hostname gone.example"), std::string::npos);
    EXPECT_NE(history.Text().find("Unknown error odd"), std::string::npos);
    EXPECT_NE(history.Text().find("Connection refused by 10.0.0.1:22"), std::string::npos);
    // One notice per alarm, in probe order, so the third belongs to the TCP target.
    ASSERT_EQ(view.notices.size(), 3u);
    EXPECT_EQ(view.notices[2].summary, "Connection refused by 10.0.0.1:22");
}

TEST_F(ProbeCycle, ReplyAfterFailuresShowsTimeBlackAndZero)
{
    Hosts({"10.0.0.1"});
    // Three silent probes and then a 12 ms reply.
    probe.script["10.0.0.1"] = {ScriptedProbe::Silent("10.0.0.1"), ScriptedProbe::Silent("10.0.0.1"),
                                ScriptedProbe::Silent("10.0.0.1"), ScriptedProbe::Reply(12, "Name unavailable")};
    Start();
    Ticks(3);
    EXPECT_EQ(Cell(T::TriesCol, 1), "3");
    Ticks(1);
    EXPECT_EQ(Cell(T::TimeCol, 1), "12");
    EXPECT_EQ(Cell(T::TriesCol, 1), "0");
    EXPECT_EQ(table.Tag(T::AddressCol, 1), T::Black);
    EXPECT_EQ(Cell(T::AddressCol, 1), "10.0.0.1");
    // A reply also stamps the date column with the probe's time.
    EXPECT_EQ(Cell(T::DateCol, 1), Stamp);
}

struct ResolveCase {
    bool resolve;
    const char* nameFound;
    const char* shown;
};

class ResolvedName : public ProbeCycle, public testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolvedName, ReplacesTheAddressOnlyWhenAsked)
{
    settings.SetAlwaysResolve(GetParam().resolve);
    Hosts({"10.0.0.1"});
    probe.script["10.0.0.1"] = {ScriptedProbe::Reply(1, GetParam().nameFound)};
    Start();
    Ticks(1);
    EXPECT_EQ(Cell(T::AddressCol, 1), GetParam().shown);
}

// A reply whose name reads "Name unavailable" leaves the address as typed even when resolving is
// asked for.
INSTANTIATE_TEST_SUITE_P(Resolve, ResolvedName, testing::Values(
    ResolveCase{true, "alpha.test", "alpha.test"}, ResolveCase{true, "Name unavailable", "10.0.0.1"},
    ResolveCase{false, "alpha.test", "10.0.0.1"}));

TEST_F(ProbeCycle, WrapsAtTheFirstEmptyAddressAndAfterRow499)
{
    // Row 4 is empty, so the cycle wraps there: seven ticks probe a, b, c, a, b, c, a.
    Hosts({"a", "b", "c"});
    Start();
    Ticks(7);
    EXPECT_EQ(probe.probed, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a"}));

    // Filling every row up to LastDataRow leaves no empty row to stop the cycle, so only the end
    // of the table wraps it.
    for (int row = 1; row <= T::LastDataRow; ++row)
        table.SetText(T::AddressCol, row, "h" + std::to_string(row));
    table.PingRow = 498;
    probe.probed.clear();
    Ticks(3);
    EXPECT_EQ(probe.probed, (std::vector<std::string>{"h498", "h499", "h1"}));
}

TEST_F(ProbeCycle, AutosortAfterEveryProbeLeavesThePingRow)
{
    // The sort puts the slowest reply first: after all three probes the order is slow (300), third
    // (20), fast (1).
    settings.SetAutoSort(true);
    Hosts({"fast", "slow", "third"});
    probe.script["fast"] = {ScriptedProbe::Reply(1, "fast")};
    probe.script["slow"] = {ScriptedProbe::Reply(300, "slow")};
    probe.script["third"] = {ScriptedProbe::Reply(20, "third")};
    Start();
    Ticks(1);
    Ticks(1);  // row 2 is "slow"; the sort then moves it to row 1
    EXPECT_EQ(Cell(T::AddressCol, 1), "slow");
    // PingRow keeps its position rather than following a host, so row 3, still holding "third", is
    // probed next.
    EXPECT_EQ(table.PingRow, 3);
    Ticks(1);
    EXPECT_EQ((std::vector<std::string>{Cell(T::AddressCol, 1), Cell(T::AddressCol, 2), Cell(T::AddressCol, 3)}),
              (std::vector<std::string>{"slow", "third", "fast"}));
}

TEST_F(ProbeCycle, OnlyOneTickInFlightAndItWritesToItsOwnRow)
{
    Hosts({"a", "b"});
    probe.script["a"] = {ScriptedProbe::Reply(5, "a")};
    Start();
    // Begins a tick for row 1 and hands back its pending probe without finishing it.
    auto pending = monitor.BeginTick();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->host, "a");
    EXPECT_FALSE(monitor.BeginTick()) << "a second tick while one waits is skipped";
    // While a tick is in flight, RunTick probes nothing.
    monitor.RunTick();
    EXPECT_EQ(probe.probed.size(), 0u);

    // The table changes under the waiting probe.
    table.SwapRows(1, 2);
    // The result goes to the row the tick began on, row 1, even though the swap moved the hosts;
    // the cycle then advances to row 2.
    monitor.FinishTick(*pending, ScriptedProbe::Reply(5, "a"));
    EXPECT_EQ(Cell(T::TimeCol, 1), "5");
    EXPECT_EQ(Cell(T::AddressCol, 1), "a") << "the resolved name lands on the tick's row";
    EXPECT_EQ(table.PingRow, 2);
    // Once the pending tick is finished, a new one may begin.
    EXPECT_TRUE(monitor.BeginTick());
}

TEST_F(ProbeCycle, CommandsWaitForTheTickInFlightInTheirOrder)
{
    Hosts({"a"});
    Start();
    std::vector<std::string> order;
    auto pending = monitor.BeginTick();
    // Commands given while a tick waits are held, not run.
    monitor.RunCommand([&] { order.push_back("first"); });
    monitor.RunCommand([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());
    monitor.FinishTick(*pending, ScriptedProbe::Silent("a"));
    EXPECT_FALSE(monitor.BeginTick()) << "no tick begins before the released commands have run";
    RunReleasedCommands();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // With no tick in flight, a command runs at once.
    monitor.RunCommand([&] { order.push_back("now"); });
    EXPECT_EQ(order.back(), "now");
}

TEST_F(ProbeCycle, EveryAlarmIsNoticedWithItsHostsTextsEvenWhenInaudibleOrLogged)
{
    // With Tries 0 and two failing hosts, four ticks give four alarms, alternating between the
    // hosts; row 1's body joins location and comment with a newline, "hall\nrack 2".
    settings.SetTries("0");
    settings.SetAudibleAlarm(false);
    Hosts({"10.0.0.1", "gone.example"});
    table.SetText(T::LocationCol, 1, "hall");
    table.SetText(T::CommentCol, 1, "rack 2");
    table.SetText(T::DescriptionCol, 2, "mail");
    probe.script["gone.example"] = {ScriptedProbe::Unresolved("gone.example")};
    Start();
    Ticks(4);
    const AlarmNotice first{"10.0.0.1", "No response from 10.0.0.1", "hall\nrack 2"};
    const AlarmNotice second{"gone.example", "Unable to resolve hostname gone.example", "mail"};
    ASSERT_EQ(view.notices.size(), 4u) << "a host already named in the history is noticed again";
    for (std::size_t i = 0; i < view.notices.size(); ++i) {
        const AlarmNotice& expected = i % 2 == 0 ? first : second;
        EXPECT_EQ(view.notices[i].host, expected.host);
        EXPECT_EQ(view.notices[i].summary, expected.summary);
        EXPECT_EQ(view.notices[i].body, expected.body);
    }

    EXPECT_EQ(view.noticesWithdrawn, 0);
    // Pressing Start/Stop withdraws the notices, in a single call.
    monitor.PressStartStop(false);
    EXPECT_EQ(view.noticesWithdrawn, 1);
}

struct WordCase {
    const char* history;
    const char* address;
    bool logged;
};

class AlarmLine : public ProbeCycle, public testing::WithParamInterface<WordCase> {};

// The line is put in the history before the failure; logged means that line already names the
// address as a whole word, so no line is added and the history is not shown.
TEST_P(AlarmLine, WrittenUnlessTheHistoryNamesTheAddressAsAWord)
{
    settings.SetTries("0");
    Hosts({GetParam().address});
    Start();
    history.AddLine(GetParam().history);
    const std::size_t before = history.LineCount();
    Ticks(1);
    EXPECT_EQ(history.LineCount() - before, GetParam().logged ? 0u : 1u);
    EXPECT_EQ(view.historyShown, GetParam().logged ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(History, AlarmLine, testing::Values(
    WordCase{"x No response from 10.0.0.10", "10.0.0.1", false},
    WordCase{"x No response from 110.0.0.1", "10.0.0.1", false},
    WordCase{"x No response from sw1.lab", "sw1", false},
    WordCase{"x No response from 10.0.0.1", "10.0.0.1", true},
    WordCase{"remark: 10.0.0.1 is in maintenance", "10.0.0.1", true},
    WordCase{"(10.0.0.1)", "10.0.0.1", true},
    WordCase{"router-2 down", "router", false},
    WordCase{"x No response from core_router", "router", false},
    WordCase{"x No response from \xe3\x83\xab\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\xbc", "\xe3\x82\xbf\xe3\x83\xbc", false},
    WordCase{"x No response from 2001:db8::1:5", "2001:db8::1", false},
    WordCase{"x No response from 2001:db8::1%eth0", "2001:db8::1", false},
    WordCase{"x No response from 2001:db8::1", "db8::1", false},
    WordCase{"x No response from [2001:db8::1]", "2001:db8::1", false},
    WordCase{"x No response from 2001:db8::1", "2001:db8::1", true},
    WordCase{"x No response from fe80::1%eth0", "fe80::1%eth0", true},
    WordCase{"x No response from [2001:db8::1]", "[2001:db8::1]", true},
    // A TCP target is a host of its own beside the echo host of its address.
    WordCase{"x Connection refused by 10.0.0.1:22", "10.0.0.1", false},
    WordCase{"x No response from 10.0.0.1", "10.0.0.1:22", false},
    WordCase{"x No response from 10.0.0.1:22", "10.0.0.1:2", false},
    WordCase{"x Connection refused by [2001:db8::1]:80", "2001:db8::1", false},
    WordCase{"x Connection refused by 10.0.0.1:22", "10.0.0.1:22", true},
    WordCase{"x No response from [2001:db8::1]:80", "[2001:db8::1]:80", true}));

}  // namespace
}  // namespace vigil
