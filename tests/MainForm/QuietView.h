#pragma once

#include "Common/IntervalTimer.h"
#include "MainForm/AlarmNotice.h"
#include "MainForm/MonitorView.h"

namespace vigil::test {

// The window as far as the host monitor needs it, doing nothing; fakes
// that record override what they watch.
class QuietView : public MonitorView, public IntervalTimer {
public:
    void ShowCurrentCell() override {}
    void SetRunningOptions(bool) override {}
    void SetButtonDown(bool) override {}
    void SetBusyCursor(bool) override {}
    IntervalTimer& PingTimer() override { return *this; }
    void SetInterval(int) override {}
    void SetPingTimer(bool) override {}
    void SetAlarmTimer(bool) override {}
    void SetHintDuration(int) override {}
    void ShowHistory() override {}
    void SetHistoryRed() override {}
    void Beep() override {}
    void AnnounceAlarm(const AlarmNotice&) override {}
    void WithdrawAlarmNotices() override {}
    bool Ask(const std::string&) override { return false; }
    void ShowFindMessage(const std::string&) override {}
    void EndProgram() override {}
};

}  // namespace vigil::test
