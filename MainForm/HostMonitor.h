#pragma once

#include "ICMP/EchoProbe.h"
#include "MainForm/MonitorTable.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vigil {

class HistoryLog;
class MonitorView;
class SettingsValues;

// A probe that a tick has begun: the row it writes to and the host text.
struct PendingProbe {
    int row;
    std::string host;
};

// The host monitor's behaviour behind its window: the monitor table, the
// probe cycle, the commands and the start-up. The window forwards its
// handlers here; the probe of a tick may run on another thread between
// BeginTick and FinishTick.
class HostMonitor {
public:
    HostMonitor(MonitorView& view, EchoProbe& probe, SettingsValues& settings, HistoryLog& history);

    MonitorTable& Table() { return table_; }
    const MonitorTable& Table() const { return table_; }

    void FormCreate();
    // The start-up loads; they run at the first showing only.
    void FormShow();
    void SpeedButton1Click(bool down);
    void SpeedButton6Click();
    void SpeedButton5Click();
    void EditTimerTimer();
    void AlarmTimerTimer();
    void FindDialogFind(const std::string& text);

    // One whole tick, the probe on this thread.
    void PingTimerTimer();
    // The tick's steps up to the probe; nothing while a tick is in flight.
    std::optional<PendingProbe> BeginTick();
    // The tick's steps after the probe, written to the row the tick began with.
    void FinishTick(const PendingProbe& pending, const EchoOutcome& outcome);
    bool TickInFlight() const { return tickInFlight_; }

    // Runs a user's command now, or, while a tick is in flight, once it has
    // finished; the window takes them back in order after FinishTick.
    void RunCommand(std::function<void()> command);
    std::vector<std::function<void()>> TakeDeferredCommands();

    // The date-and-time text; tests give a fixed one.
    std::function<std::string()> Now;

private:
    MonitorView& view_;
    EchoProbe& probe_;
    SettingsValues& settings_;
    HistoryLog& history_;
    MonitorTable table_;
    bool startupLoaded_ = false;
    bool tickInFlight_ = false;
    std::vector<std::function<void()>> deferred_;

    void Start();
    void Stop();
    void RecordReply(int row, const EchoOutcome& outcome);
    void RecordFailure(int row, EchoStatus status);
    void RaiseAlarm(int row, const char* reason);
    void AdvancePingRow();
    void AddHistoryEvent(const char* event);
};

}  // namespace vigil
