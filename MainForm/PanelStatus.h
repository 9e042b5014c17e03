#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vigil {

class MonitorTable;

// The monitor's state at a glance, as the desktop's panel shows it.
enum class PanelState { Stopped, Answering, Failing, Alarm };

struct PanelStatus {
    PanelState state = PanelState::Stopped;
    std::string toolTip;

    bool operator==(const PanelStatus&) const = default;
};

// What the panel's icon says of the monitor. Stopped while monitoring does
// not run. Running, an alarm not yet silenced, audible or not, comes first;
// then a list whose every host is paused, shown as stopped; then a host
// whose latest probe since Start failed; else every host probed since
// Start answered its latest probe (hosts not probed yet do not count).
// Paused hosts are counted apart, whatever their latest probe.
class PanelStatusWatch {
public:
    void SetRunning(bool running) { running_ = running; }
    bool Running() const { return running_; }
    // An alarm fired; its summary names the reason and the host. The latest
    // one is told.
    void AlarmRaised(std::string summary) { alarm_ = std::move(summary); }
    // A press of start/stop, or a silence, acknowledged every alarm.
    void AlarmSilenced() { alarm_.reset(); }

    PanelStatus StatusOf(const MonitorTable& table) const;

private:
    bool running_ = false;
    std::optional<std::string> alarm_;
};

}  // namespace vigil
