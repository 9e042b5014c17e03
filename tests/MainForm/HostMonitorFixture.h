#pragma once

#include "History/HistoryLog.h"
#include "MainForm/HostMonitor.h"
#include "MainForm/MonitorTable.h"
#include "MonitorFakes.h"
#include "Settings/SettingsValues.h"
#include "TestSupport.h"

#include <filesystem>
#include <unistd.h>

namespace vigil::test {

// A monitor over a recording view and a scripted probe, working in a
// directory of its own.
class HostMonitorTest : public testing::Test {
protected:
    TempDir dir;
    std::filesystem::path previousDir = std::filesystem::current_path();
    RecordingView view;
    ScriptedProbe probe;
    SettingsValues settings;
    HistoryLog history;
    HostMonitor monitor{view, probe, settings, history};
    MonitorTable& table = monitor.Table();

    static constexpr const char* Stamp = "12/15/26 10:00:00";

    void SetUp() override
    {
        std::filesystem::current_path(dir.path());
        monitor.Now = [] { return std::string(Stamp); };
        monitor.WriteCaptions();
    }
    void TearDown() override { std::filesystem::current_path(previousDir); }

    void Hosts(const std::vector<std::string>& addresses, int firstRow = 1)
    {
        for (std::size_t i = 0; i < addresses.size(); ++i)
            table.SetText(MonitorTable::AddressCol, firstRow + static_cast<int>(i), addresses[i]);
    }
    void Start() { monitor.StartStop(true); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) monitor.RunTick();
    }
    // What the window does once a tick has released the commands it held back.
    void RunReleasedCommands()
    {
        for (auto n = monitor.Commands().ReleasedCount(); n > 0; --n) monitor.Commands().RunNextReleased();
    }
    const std::string& Cell(int col, int row) { return table.Text(col, row); }
};

}  // namespace vigil::test
