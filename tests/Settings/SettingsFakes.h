#pragma once

#include "Common/IntervalTimer.h"
#include "ICMP/EchoProbe.h"
#include "Settings/SettingsValues.h"
#include "TestSupport.h"

#include <string>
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
    int TimeOut() const override { return timeOuts.empty() ? 0 : timeOuts.back(); }
    void SetAlwaysResolve(bool on) override { resolves.push_back(on); }
};

// All seven values in one line, so that a comparison shows every difference.
inline std::string ValuesLine(const SettingsValues& v)
{
    auto flag = [](const char* name, bool on) { return std::string(on ? " +" : " -") + name; };
    return v.AlarmTreshold() + " " + v.Tries() + " " + v.PingInterval() + flag("StayOnTop", v.StayOnTop()) +
           flag("AudibleAlarm", v.AudibleAlarm()) + flag("AutoSort", v.AutoSort()) +
           flag("AlwaysResolve", v.AlwaysResolve());
}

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

// Watched values beside a settings file in a fresh directory.
class SettingsFileTest : public testing::Test {
protected:
    TempDir dir;
    std::string path = dir.File("Vigil.cfg");
    WatchedSettings watched;
    SettingsValues& values = watched.values;
};

}  // namespace vigil::test
