#pragma once

#include "Common/CommandWords.h"
#include "MainForm/HostStateChanges.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vigil {

struct AlarmNotice;

class IntervalTimer;

// What the host monitor asks of the window that shows it.
class MonitorView {
public:
    virtual ~MonitorView() = default;

    // The table's Row and Col changed: select that cell, scroll it into sight.
    virtual void ShowCurrentCell() = 0;
    // Whole-row selection without editing while running; single cells, editable, while stopped.
    virtual void SetRunningOptions(bool running) = 0;
    // The start/stop button's state, set without running its handler.
    virtual void SetButtonDown(bool down) = 0;
    virtual void SetBusyCursor(bool busy) = 0;

    virtual IntervalTimer& PingTimer() = 0;
    virtual void SetPingTimer(bool on) = 0;
    virtual void SetAlarmTimer(bool on) = 0;

    virtual void SetHintDuration(int milliseconds) = 0;
    // Calls the monitor's EndDuePauses once the delay has passed; none: no
    // pause has an end. Each call replaces the one before.
    virtual void SetPauseTimer(std::optional<std::chrono::milliseconds> /*delay*/) {}

    // Shows the history window without taking the focus, painted at once.
    virtual void ShowHistory() = 0;
    virtual void SetHistoryRed() = 0;

    virtual void Beep() = 0;
    // An alarm fired: the window asks for the user's attention and tells
    // the desktop.
    virtual void AnnounceAlarm(const AlarmNotice& notice) = 0;
    // A host went down or came back (see HostStateChanges): the desktop
    // hears of a recovery, and the applied command, if any, runs.
    virtual void HostStateChanged(const HostEvent& /*event*/, const AppliedCommand& /*command*/) {}
    // The user acknowledged the alarms: the desktop's notices of them go.
    virtual void WithdrawAlarmNotices() = 0;
    // A Yes/No question; true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    virtual void ShowFindMessage(const std::string& message) = 0;
    virtual void EndProgram() = 0;
};

}  // namespace vigil
