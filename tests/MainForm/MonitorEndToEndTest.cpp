#include "History/HistoryLog.h"
#include "ICMP/TestNetwork.h"
#include "ICMP/Ticmp.h"
#include "MainForm/HostListFile.h"
#include "MainForm/HostMonitor.h"
#include "MonitorFakes.h"
#include "Settings/SettingsValues.h"

#include <filesystem>
#include <regex>
#include <thread>

namespace vigil {
namespace {

using T = MonitorTable;

// The monitor with the real echo probe, against hosts of the private
// network: an answering host, one without a reverse name, a silent one, a
// name that does not exist and loopback.
class MonitorEndToEnd : public testing::TestWithParam<EchoSocketChoice> {
protected:
    test::TempDir dir;
    std::filesystem::path previousDir = std::filesystem::current_path();
    test::RecordingView view;
    SettingsValues settings;
    HistoryLog history;

    void SetUp() override { std::filesystem::current_path(dir.path()); }
    void TearDown() override { std::filesystem::current_path(previousDir); }

    static const std::string& Cell(HostMonitor& monitor, int col, int row) { return monitor.Table().Text(col, row); }

    // Ticks as the window runs them: the probe waits on a thread of its own.
    static void RunTicks(HostMonitor& monitor, Ticmp& icmp, int ticks)
    {
        for (int tick = 0; tick < ticks; ++tick) {
            auto pending = monitor.BeginTick();
            ASSERT_TRUE(pending);
            EchoOutcome outcome;
            std::thread([&] { outcome = icmp.Probe(pending->host); }).join();
            monitor.FinishTick(*pending, outcome);
        }
    }

    void StartWith(HostMonitor& monitor, const std::vector<std::string>& hosts)
    {
        for (int row = 1; row <= std::ssize(hosts); ++row)
            monitor.Table().SetText(T::AddressCol, row, hosts[row - 1]);
        monitor.StartStop(true);
    }
};

TEST_P(MonitorEndToEnd, ProbesRecordsAlarmsAndSaves)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());
    HostMonitor monitor(view, icmp, settings, history);
    monitor.WriteCaptions();
    settings.SetTries("2");
    settings.SetAlarmTreshold("300");
    monitor.LoadAtStartUp();
    EXPECT_EQ(icmp.TimeOut(), 300);

    StartWith(monitor, {test::host::Answer, test::host::Nameless, test::host::Silent, "nosuch.vigil.test",
                        test::host::Loopback});
    RunTicks(monitor, icmp, 30);

    EXPECT_EQ(Cell(monitor, T::AddressCol, 1), test::host::AnswerName);
    EXPECT_TRUE(std::regex_match(Cell(monitor, T::TimeCol, 1), std::regex("[0-9]+")));
    EXPECT_EQ(Cell(monitor, T::TriesCol, 1), "0");
    EXPECT_EQ(Cell(monitor, T::AddressCol, 2), test::host::Nameless);
    EXPECT_EQ(monitor.Table().Tag(T::AddressCol, 2), T::Black);
    EXPECT_EQ(Cell(monitor, T::AddressCol, 5), "localhost");
    for (int row : {3, 4}) {
        EXPECT_EQ(monitor.Table().Tag(T::AddressCol, row), T::Red) << row;
        EXPECT_EQ(Cell(monitor, T::TimeCol, row), "> 300") << row;
    }
    const std::vector<std::string> lines = history.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(" Vigil started"));
    EXPECT_TRUE(lines[1].ends_with(" No response from 10.0.2.2"));
    EXPECT_TRUE(lines[2].ends_with(" Unable to resolve hostname nosuch.vigil.test"));
    EXPECT_TRUE(view.alarmTimer);

    monitor.Exit();
    EXPECT_TRUE(view.ended);
    MonitorTable saved;
    LoadStringGrid(saved);
    EXPECT_EQ(saved.Text(T::AddressCol, 1), test::host::AnswerName);
    EXPECT_EQ(saved.Tag(T::AddressCol, 3), T::Red);
    EXPECT_TRUE(test::ReadFile("Vigil.his").ends_with(" Vigil stopped\r\n"));
}

// With Resolve on, an IPv6 host's address gives way to its reverse name as
// an IPv4 host's does; a name with both families is probed over IPv4.
TEST_P(MonitorEndToEnd, ProbesIpv6HostsWithResolveOn)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());
    HostMonitor monitor(view, icmp, settings, history);
    monitor.WriteCaptions();
    settings.SetTries("1");
    settings.SetAlarmTreshold("300");
    settings.SetAlwaysResolve(true);
    monitor.LoadAtStartUp();

    StartWith(monitor, {test::host::Answer6, test::host::Nameless6, test::host::Silent6, test::host::Loopback6,
                        test::host::DualName, test::host::Answer6Name});
    RunTicks(monitor, icmp, 18);

    const std::pair<int, const char*> named[] = {{1, test::host::Answer6Name}, {2, test::host::Nameless6},
                                                 {4, "localhost"},           {5, test::host::DualName},
                                                 {6, test::host::Answer6Name}};
    for (const auto& [row, name] : named) {
        EXPECT_EQ(Cell(monitor, T::AddressCol, row), name) << row;
        EXPECT_EQ(monitor.Table().Tag(T::AddressCol, row), T::Black) << row;
        EXPECT_TRUE(std::regex_match(Cell(monitor, T::TimeCol, row), std::regex("[0-9]+"))) << row;
    }
    EXPECT_EQ(monitor.Table().Tag(T::AddressCol, 3), T::Red);
    EXPECT_EQ(Cell(monitor, T::TimeCol, 3), "> 300");
    const std::vector<std::string> lines = history.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with(std::string(" No response from ") + test::host::Silent6));
}

// An IPv6 address longer than the list's address field, written out in
// full, is kept whole through Exit and probed again after a restart (with
// Resolve off, so that the cell keeps the address).
TEST_P(MonitorEndToEnd, Ipv6AddressOf39CharactersSurvivesExitAndRestart)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const std::string address = "fd00:0000:0000:0001:0000:0000:0000:0002";  // the answering host
    ASSERT_EQ(address.size(), 39u);
    Ticmp icmp(GetParam());
    {
        HostMonitor monitor(view, icmp, settings, history);
        monitor.WriteCaptions();
        settings.SetAlwaysResolve(false);
        monitor.LoadAtStartUp();
        StartWith(monitor, {address});
        RunTicks(monitor, icmp, 2);
        EXPECT_EQ(monitor.Table().Tag(T::AddressCol, 1), T::Black);
        monitor.Exit();
        ASSERT_TRUE(view.ended);
    }
    test::RecordingView restartedView;
    SettingsValues restartedSettings;
    HistoryLog restartedHistory;
    HostMonitor restarted(restartedView, icmp, restartedSettings, restartedHistory);
    restarted.WriteCaptions();
    restartedSettings.SetAlwaysResolve(false);
    restarted.LoadAtStartUp();
    EXPECT_EQ(Cell(restarted, T::AddressCol, 1), address);
    restarted.StartStop(true);
    RunTicks(restarted, icmp, 2);
    EXPECT_EQ(Cell(restarted, T::AddressCol, 1), address);
    EXPECT_EQ(restarted.Table().Tag(T::AddressCol, 1), T::Black);
    EXPECT_TRUE(std::regex_match(Cell(restarted, T::TimeCol, 1), std::regex("[0-9]+")));
}

// Hosts written with a port are probed through TCP, each outcome with its
// own reason; a TCP host and the echo host of the same address are two
// hosts to the history (the silent host ignores echo and resets TCP). With
// Resolve on, the answering hosts show their names with the port.
TEST_P(MonitorEndToEnd, TcpTargetsAlarmWithTheirReasonsBesideTheirEchoHosts)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());
    HostMonitor monitor(view, icmp, settings, history);
    monitor.WriteCaptions();
    settings.SetTries("0");
    settings.SetAlarmTreshold("300");
    settings.SetAlwaysResolve(true);
    monitor.LoadAtStartUp();

    const std::vector<std::string> hosts = {"10.0.1.2:80",         "[fd00:0:0:1::2]:80", "10.0.1.3:80",
                                            "10.0.1.2:81",         "[fd00:0:0:1::2]:81", "10.0.16.2:80",
                                            "[fd00:0:0:16::2]:80", "10.0.17.2:80",       "[fd00:0:0:17::2]:80",
                                            "nosuch.vigil.test:80", "10.0.2.2",          "10.0.2.2:80"};
    StartWith(monitor, hosts);
    RunTicks(monitor, icmp, static_cast<int>(hosts.size()));

    const std::pair<int, const char*> answered[] = {
        {1, "answer.vigil.test:80"}, {2, "answer6.vigil.test:80"}, {3, "10.0.1.3:80"}};
    for (const auto& [row, name] : answered) {
        EXPECT_EQ(Cell(monitor, T::AddressCol, row), name) << row;
        EXPECT_EQ(monitor.Table().Tag(T::AddressCol, row), T::Black) << row;
        EXPECT_TRUE(std::regex_match(Cell(monitor, T::TimeCol, row), std::regex("[0-9]+"))) << row;
    }
    std::vector<std::string> reasons;
    for (const std::string& line : history.Lines()) reasons.push_back(line.substr(line.find(' ') + 1));
    const std::vector<std::string> expected = {
        "Connection refused by 10.0.1.2:81",         "Connection refused by [fd00:0:0:1::2]:81",
        "No response from 10.0.16.2:80",             "No response from [fd00:0:0:16::2]:80",
        "No response from 10.0.17.2:80",             "No response from [fd00:0:0:17::2]:80",
        "Unable to resolve hostname nosuch.vigil.test:80", "No response from 10.0.2.2",
        "Connection refused by 10.0.2.2:80"};
    ASSERT_EQ(reasons.size(), expected.size() + 1) << history.Text();
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(reasons[i + 1].ends_with(expected[i])) << reasons[i + 1];
}

INSTANTIATE_TEST_SUITE_P(Sockets, MonitorEndToEnd,
                         testing::Values(EchoSocketChoice::DatagramFirst, EchoSocketChoice::RawOnly));

}  // namespace
}  // namespace vigil
