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
};

TEST_P(MonitorEndToEnd, ProbesRecordsAlarmsAndSaves)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    Ticmp icmp(GetParam());
    HostMonitor monitor(view, icmp, settings, history);
    monitor.Initialise();
    settings.SetTries("2");
    settings.SetAlarmTreshold("300");
    monitor.LoadAtStartUp();
    EXPECT_EQ(icmp.TimeOut(), 300);

    const char* hosts[] = {test::host::Answer, test::host::Nameless, test::host::Silent, "nosuch.vigil.test",
                           test::host::Loopback};
    for (int row = 1; row <= 5; ++row)
        monitor.Table().SetText(T::AddressCol, row, hosts[row - 1]);
    monitor.StartStop(true);
    for (int tick = 0; tick < 30; ++tick) {
        // The probe waits on a thread of its own, as in the window.
        auto pending = monitor.BeginTick();
        ASSERT_TRUE(pending);
        EchoOutcome outcome;
        std::thread([&] { outcome = icmp.Probe(pending->host); }).join();
        monitor.FinishTick(*pending, outcome);
    }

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

INSTANTIATE_TEST_SUITE_P(Sockets, MonitorEndToEnd,
                         testing::Values(EchoSocketChoice::DatagramFirst, EchoSocketChoice::RawOnly));

}  // namespace
}  // namespace vigil
