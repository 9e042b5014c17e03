#pragma once

#include "History/HistoryLog.h"
#include "ICMP/TestNetwork.h"
#include "ICMP/Ticmp.h"
#include "MainForm/HostMonitor.h"
#include "MonitorFakes.h"
#include "Settings/SettingsValues.h"
#include "TestSupport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vigil::test {

// The monitor over the real echo probe, built as the program builds it
// (captions written; each test sets the settings and loads the list), for
// hosts of the private network, working in a directory of its own. The
// probe and the monitor are built once the test network is known to be
// there: without it the probe's sockets would not open, and the test
// skips. The probe opens its sockets as the test's parameter says, when
// it has one.
template <typename Base = testing::Test>
class EndToEndMonitorTest : public Base {
protected:
    TempDir dir;
    std::filesystem::path previousDir = std::filesystem::current_path();
    RecordingView view;
    SettingsValues settings;
    HistoryLog history;
    std::optional<Ticmp> icmp;
    std::optional<HostMonitor> monitor;

    void SetUp() override
    {
        VIGIL_REQUIRE_TEST_NETWORK();
        std::filesystem::current_path(dir.path());
        icmp.emplace(Sockets());
        monitor.emplace(view, *icmp, settings, history);
        monitor->WriteCaptions();
    }
    void TearDown() override { std::filesystem::current_path(previousDir); }
    // Whether SetUp built the monitor, for a SetUp that goes on from it.
    bool Built() const { return monitor.has_value(); }

    static const std::string& Cell(HostMonitor& on, int col, int row) { return on.Table().Text(col, row); }
    const std::string& Cell(int col, int row) { return Cell(*monitor, col, row); }

    // Writes the hosts into the rows from the first on and presses Start.
    static void StartWith(HostMonitor& on, const std::vector<std::string>& hosts)
    {
        for (int row = 1; row <= std::ssize(hosts); ++row) on.Table().SetText(MonitorTable::AddressCol, row, hosts[row - 1]);
        on.StartStop(true);
    }
    void StartWith(const std::vector<std::string>& hosts) { StartWith(*monitor, hosts); }

private:
    EchoSocketChoice Sockets() const
    {
        if constexpr (std::is_base_of_v<testing::WithParamInterface<EchoSocketChoice>, Base>)
            return this->GetParam();
        else
            return EchoSocketChoice::DatagramFirst;
    }
};

}  // namespace vigil::test
