/*
 * Checks the status PanelStatusWatch derives from a MonitorTable: a state for the picture and a
 * tool tip in words. Each case fills the table through PutHosts, sets the running flag, possibly
 * raises an alarm, and then compares StatusOf with the expected pair. The cases fix the order in
 * which the states win: stopped over any host results, then an alarm, then every host paused, then
 * failing over answering. Counts use only each host's latest probe and leave out rows without an
 * address, hosts not yet probed and paused hosts. Two further tests cover silencing the alarm and
 * a row whose address is edited or whose grid is reset.
 */
#include "MainForm/PanelStatus.h"

#include "MainForm/MonitorTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vigil {
namespace {

using T = MonitorTable;

// A host of the table and its probes since Start, oldest first: 'a' an
// answer, 'f' a failure.
struct Host {
    std::string address;
    std::string probes;
    bool paused = false;
};

// The name is used both as the test's name and as what PrintTo shows.
struct StatusCase {
    const char* name;
    bool running;
    std::optional<std::string> alarm;
    std::vector<Host> hosts;
    PanelState state;
    std::string toolTip;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

// Fills rows from FirstDataRow on, recording each probe letter as an outcome with a 3 ms round
// trip; the pause is set after the probes.
void PutHosts(MonitorTable& table, const std::vector<Host>& hosts)
{
    int row = T::FirstDataRow;
    for (const Host& host : hosts) {
        table.SetText(T::AddressCol, row, host.address);
        // Only 'a' counts as answered; any other letter is a failure.
        for (char probe : host.probes) table.RecordOutcome(row, {probe == 'a', 3});
        if (host.paused) table.SetPause(row, HostPause{});
        ++row;
    }
}

std::vector<Host> Answering(int count)
{
    std::vector<Host> hosts;
    for (int i = 1; i <= count; ++i) hosts.push_back({"10.0.0." + std::to_string(i), "fa"});
    return hosts;
}

// The indexes are zero-based positions in the vector, not table rows.
std::vector<Host> WithPaused(std::vector<Host> hosts, std::vector<int> paused)
{
    for (int i : paused) hosts[static_cast<std::size_t>(i)].paused = true;
    return hosts;
}

// Appends one failure so the latest probe fails: "fa" becomes "faf".
std::vector<Host> WithFailing(std::vector<Host> hosts, std::vector<int> failing)
{
    for (int i : failing) hosts[static_cast<std::size_t>(i)].probes += 'f';
    return hosts;
}

class PanelStatusCases : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PanelStatusCases, SaysTheStateInAPictureAndInWords)
{
    const StatusCase& c = GetParam();
    MonitorTable table;
    PutHosts(table, c.hosts);
    PanelStatusWatch watch;
    watch.SetRunning(c.running);
    if (c.alarm) watch.AlarmRaised(*c.alarm);
    const PanelStatus status = watch.StatusOf(table);
    EXPECT_EQ(status.state, c.state);
    EXPECT_EQ(status.toolTip, c.toolTip);
}

const std::string NoResponse = "No response from 10.0.0.1";

// Worked case, FailingBesidePaused: of four answering hosts, hosts 0 and 1 get a trailing failure
// and hosts 1 and 2 are paused. That leaves host 0 failing and host 3 answering among the
// unpaused, so the text reads "1 of 2 hosts failing, 2 paused".
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelStatusCases,
    ::testing::Values(
        StatusCase{"StoppedWhateverTheHostsDid", false, std::nullopt, WithFailing(Answering(3), {1}),
                   PanelState::Stopped, "Vigil: stopped"},
        StatusCase{"EveryHostAnswering", true, std::nullopt, Answering(37), PanelState::Answering,
                   "Vigil: 37 hosts answering"},
        StatusCase{"OneHostAnswering", true, std::nullopt, Answering(1), PanelState::Answering,
                   "Vigil: 1 host answering"},
        StatusCase{"NothingProbedYet", true, std::nullopt, {{"10.0.0.1", ""}, {"10.0.0.2", ""}},
                   PanelState::Answering, "Vigil: 0 hosts answering"},
        StatusCase{"HostsNotYetProbedDoNotCount", true, std::nullopt,
                   {{"10.0.0.1", "a"}, {"10.0.0.2", ""}, {"10.0.0.3", "f"}}, PanelState::Failing,
                   "Vigil: 1 of 2 hosts failing"},
        StatusCase{"SomeHostsFailing", true, std::nullopt, WithFailing(Answering(37), {0, 36}), PanelState::Failing,
                   "Vigil: 2 of 37 hosts failing"},
        StatusCase{"TheOnlyHostFailing", true, std::nullopt, {{"10.0.0.1", "f"}}, PanelState::Failing,
                   "Vigil: 1 of 1 host failing"},
        StatusCase{"OnlyTheLatestProbeCounts", true, std::nullopt, {{"10.0.0.1", "ffffa"}, {"10.0.0.2", "aaaaf"}},
                   PanelState::Failing, "Vigil: 1 of 2 hosts failing"},
        StatusCase{"AnAlarmComesFirst", true, NoResponse, WithFailing(Answering(3), {0}), PanelState::Alarm,
                   "Vigil: alarm: No response from 10.0.0.1"},
        StatusCase{"AnAlarmStaysWhenItsHostAnswersAgain", true, NoResponse, Answering(3), PanelState::Alarm,
                   "Vigil: alarm: No response from 10.0.0.1"},
        StatusCase{"ARowWithoutAddressIsNoHost", true, std::nullopt, {{"10.0.0.1", "a"}, {"", "f"}},
                   PanelState::Answering, "Vigil: 1 host answering"},
        StatusCase{"PausedHostsCountedApart", true, std::nullopt, WithPaused(Answering(37), {5}),
                   PanelState::Answering, "Vigil: 36 hosts answering, 1 paused"},
        StatusCase{"APausedHostsFailureCountsNot", true, std::nullopt, WithPaused(WithFailing(Answering(3), {0}), {0}),
                   PanelState::Answering, "Vigil: 2 hosts answering, 1 paused"},
        StatusCase{"FailingBesidePaused", true, std::nullopt,
                   WithPaused(WithFailing(Answering(4), {0, 1}), {1, 2}), PanelState::Failing,
                   "Vigil: 1 of 2 hosts failing, 2 paused"},
        StatusCase{"EveryHostPausedLooksStopped", true, std::nullopt, WithPaused(WithFailing(Answering(2), {1}), {0, 1}),
                   PanelState::Stopped, "Vigil: all hosts paused"},
        StatusCase{"AnAlarmComesBeforeEveryHostPaused", true, NoResponse, WithPaused(Answering(1), {0}),
                   PanelState::Alarm, "Vigil: alarm: No response from 10.0.0.1"},
        StatusCase{"StoppedWithPausedHosts", false, std::nullopt, WithPaused(Answering(2), {0, 1}),
                   PanelState::Stopped, "Vigil: stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// A later alarm replaces the earlier text in the tool tip; silencing drops the alarm, and the
// state falls back to what the table shows.
TEST(PanelStatusWatch, APressOfStartStopSilencesTheAlarmAndTheLatestAlarmIsTold)
{
    MonitorTable table;
    PutHosts(table, {{"10.0.0.1", "f"}, {"10.0.0.2", "f"}});
    PanelStatusWatch watch;
    watch.SetRunning(true);
    watch.AlarmRaised("No response from 10.0.0.1");
    watch.AlarmRaised("Unable to resolve hostname 10.0.0.2");
    EXPECT_EQ(watch.StatusOf(table).toolTip, "Vigil: alarm: Unable to resolve hostname 10.0.0.2");
    watch.AlarmSilenced();
    EXPECT_EQ(watch.StatusOf(table), (PanelStatus{PanelState::Failing, "Vigil: 2 of 2 hosts failing"}));
}

// Editing row 2's address forgets its failure, so that host is unprobed and not counted; the reset
// blanks every outcome, so no host counts even though rows remain.
TEST(PanelStatusWatch, ANewHostInARowStartsUnprobed)
{
    MonitorTable table;
    PutHosts(table, {{"10.0.0.1", "a"}, {"10.0.0.2", "f"}});
    PanelStatusWatch watch;
    watch.SetRunning(true);
    table.EditText(T::AddressCol, 2, "10.0.0.9");
    EXPECT_EQ(watch.StatusOf(table), (PanelStatus{PanelState::Answering, "Vigil: 1 host answering"}));
    table.ResetStringGrid();
    EXPECT_EQ(watch.StatusOf(table), (PanelStatus{PanelState::Answering, "Vigil: 0 hosts answering"}));
}

}  // namespace
}  // namespace vigil
