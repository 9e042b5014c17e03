#pragma once

#include "Common/IntervalTimer.h"
#include "ICMP/EchoProbe.h"
#include "Settings/SettingsValues.h"

#include <vector>

namespace vigil::test {

struct RecordingTimer : IntervalTimer {
    std::vector<int> intervals;
    void SetInterval(int milliseconds) override { intervals.push_back(milliseconds); }
};

struct RecordingProbe : EchoProbe {
    std::vector<int> timeOuts;
    std::vector<bool> resolves;
    EchoOutcome Probe(const std::string&) override { return {}; }
    void SetTimeOut(int milliseconds) override { timeOuts.push_back(milliseconds); }
    void SetAlwaysResolve(bool on) override { resolves.push_back(on); }
};

// Records every style the monitor window is asked for, and counts notices.
struct WatchedSettings : SettingsListener {
    SettingsValues values;
    std::vector<bool> styles;
    int notices = 0;

    WatchedSettings()
    {
        values.SetStayOnTopHook([this](bool stayOnTop) { styles.push_back(stayOnTop); });
        values.SetListener(this);
    }
    void SettingsChanged() override { ++notices; }
};

}  // namespace vigil::test
