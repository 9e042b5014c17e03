#include "MainForm/HostMonitor.h"

#include "Common/DateTimeText.h"
#include "Common/EveryStep.h"
#include "History/HistoryLog.h"
#include "MainForm/Find.h"
#include "MainForm/HostListFile.h"
#include "MainForm/MonitorView.h"
#include "MainForm/TableOrder.h"
#include "Settings/SettingsValues.h"

#include <utility>

namespace vigil {

using T = MonitorTable;

HostMonitor::HostMonitor(MonitorView& view, EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : Now(NowText), DateText([](std::time_t when) { return DateTimeText(when); }), view_(view), probe_(probe), settings_(settings), history_(history)
{
}

void HostMonitor::Initialise()
{
    table_.WriteCaptions();
    view_.SetPingTimer(false);
}

void HostMonitor::LoadAtStartUp()
{
    if (startupLoaded_) return;
    startupLoaded_ = true;
    view_.SetHintDuration(50000);
    settings_.LoadSettings();
    settings_.ApplySettings(view_.PingTimer(), probe_);
    LoadStringGrid(table_);
    history_.LoadHistory();
    view_.SetHistoryRed();
}

void HostMonitor::PressStartStop(bool down)
{
    view_.SetAlarmTimer(false);
    view_.WithdrawAlarmNotices();
    RunCommand([this, down] { StartStop(down); });
}

void HostMonitor::StartStop(bool down)
{
    view_.SetAlarmTimer(false);
    commands_.ForgetMissedTick();
    if (down)
        Start();
    else
        Stop();
}

void HostMonitor::Start()
{
    if (!table_.HasAddress(1)) {
        view_.SetButtonDown(false);
        return;
    }
    table_.Col = T::AddressCol;
    table_.Row = 1;
    view_.ShowCurrentCell();
    blanking_.SetOn(false);
    view_.SetPingTimer(true);
    history_.Clear();
    table_.ResetStringGrid();
    PackStringGrid(table_);
    view_.SetRunningOptions(true);
    table_.PingRow = table_.Row;
    sweeping_ = sweeper_ && settings_.ProbeAllHosts();
    if (sweeping_) sweeper_->Start(PlanSweep());
    AddHistoryEvent(" Vigil started");
    RunEveryStep({[this] { SaveStringGrid(table_); }, [this] { history_.SaveHistory(); }});
}

void HostMonitor::Stop()
{
    if (std::exchange(sweeping_, false)) sweeper_->Stop();
    view_.SetPingTimer(false);
    view_.SetRunningOptions(false);
    blanking_.SetOn(true);
}

void HostMonitor::Clear()
{
    if (!view_.Ask("Clear all addresses?")) return;
    // A tick may have begun while the question was open: clear after it.
    RunCommand([this] {
        AddHistoryEvent(" Vigil cleared");
        table_.ClearStringGrid();
        history_.SaveHistory();
    });
}

void HostMonitor::Exit()
{
    SaveStringGrid(table_);
    AddHistoryEvent(" Vigil stopped");
    history_.SaveHistory();
    view_.EndProgram();
}

void HostMonitor::ExitAtShutdown(const std::function<void(const std::string& message)>& report)
{
    if (shutDown_) return;
    shutDown_ = true;
    if (startupLoaded_) {
        try {
            RunEveryStep({[this] { SaveStringGrid(table_); },
                          [this] {
                              AddHistoryEvent(" Vigil stopped");
                              history_.SaveHistory();
                          }});
        } catch (const std::exception& e) {
            report(e.what());
        }
    }
    view_.EndProgram();
}

void HostMonitor::BlankRowWithoutAddress()
{
    blanking_.BlankCurrentRow();
}

void HostMonitor::MoveCurrentCell(int row, int col)
{
    table_.Row = row;
    table_.Col = col;
    blanking_.CurrentRowMoved();
}

void HostMonitor::RingAlarm()
{
    view_.Beep();
}

void HostMonitor::FindHost(const std::string& text)
{
    if (auto row = FindHostRow(table_, text)) {
        table_.Row = *row;
        view_.ShowCurrentCell();
    } else {
        view_.ShowFindMessage("Could not find \"" + text + "\"");
    }
}

void HostMonitor::AddHistoryEvent(const char* event)
{
    history_.AddLine(Now() + event);
}

}  // namespace vigil
