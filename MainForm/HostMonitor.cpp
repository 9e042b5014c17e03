// The host monitor's start-up, commands and saves; the probe cycle is in
// HostMonitorTick.cpp and the sweeps' results in HostMonitorSweep.cpp.
#include "MainForm/HostMonitor.h"

#include "Common/CommandWords.h"
#include "Common/DateTimeText.h"
#include "Common/EveryStep.h"
#include "History/HistoryLog.h"
#include "MainForm/Find.h"
#include "MainForm/HostListFile.h"
#include "MainForm/MonitorView.h"
#include "MainForm/TableOrder.h"
#include "Settings/SettingsValues.h"

#include <exception>
#include <utility>

namespace vigil {

using Table = MonitorTable;

// Now and DateText default to the real date texts, and tests may replace them. pingInterval_ takes
// commands_, which is declared and built before it.
HostMonitor::HostMonitor(MonitorView& view, EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : Now(NowText), DateText([](std::time_t when) { return DateTimeText(when); }), view_(view), probe_(probe),
      settings_(settings), history_(history), pingInterval_(view, commands_)
{
}

void HostMonitor::WriteCaptions()
{
    table_.WriteCaptions();
    view_.SetPingTimer(false);
}

void HostMonitor::LoadAtStartUp()
{
    // The flag is set before the loads run, so a second showing skips them even if a load throws.
    // SaveEveryFile reads the same flag.
    if (startupLoaded_) return;
    startupLoaded_ = true;
    view_.SetHintDuration(50000);
    // No load stops another: settings that cannot be read or applied leave
    // the rest in force, and the host list and the history load all the
    // same. Each failure is told, and no later save loses what a file that
    // failed to load held (see KeptFiles).
    RunEveryStep({[this] { settings_.LoadSettings(); },
                  [this] { settings_.ApplySettings(pingInterval_, probe_); },
                  [this] { LoadHostList(); },
                  [this] { SetPauseTimer(); },
                  [this] { history_.LoadHistory(); },
                  [this] { view_.SetHistoryRed(); }});
}

void HostMonitor::PressStartStop(bool down)
{
    // Silencing and withdrawing notices happen at once, outside the queue. Only the start or stop
    // itself waits for a tick in flight.
    silenced_ = false;
    view_.SetAlarmTimer(false);
    outcomes_.Tell([](OutcomeListener& listener) { listener.AlarmsSilenced(); });
    view_.WithdrawAlarmNotices();
    RunCommand([this, down] { StartStop(down); });
}

void HostMonitor::StartStop(bool down)
{
    view_.SetAlarmTimer(false);
    // A tick missed before the press is forgotten, so it does not begin straight after the change.
    commands_.ForgetMissedTick();
    if (down)
        Start();
    else
        Stop();
}

void HostMonitor::Start()
{
    // Without an address in row 1 nothing starts, and the button is put back up.
    if (!table_.HasAddress(1)) {
        view_.SetButtonDown(false);
        return;
    }
    // Pauses already due end first, so TellPausedHosts below does not report them as paused.
    if (EndDuePauses()) SetPauseTimer();
    table_.Col = Table::AddressCol;
    table_.Row = 1;
    view_.ShowCurrentCell();
    blanking_.SetOn(false);
    view_.SetPingTimer(true);
    history_.StartAnew();
    // Rows whose typed address was replaced by a resolved name are captured before the reset.
    // Their host keys are taken before PackStringGrid moves the rows.
    const auto resolved = ResolvedRows();
    table_.ResetStringGrid();
    std::unordered_map<HostKey, std::string> typedBefore;
    for (const auto& [row, typed] : resolved) typedBefore.emplace(table_.HostKeyOf(row), typed);
    PackStringGrid(table_);
    view_.SetRunningOptions(true);
    table_.PingRow = table_.Row;
    stateChanges_.Reset();
    // This plan includes paused hosts, so every host of the run gets a typed address. The sweeper
    // is given the plan without them.
    const SweepPlan every = PlanSweep(true);
    typedAddresses_.clear();
    // The listeners hear each host by the address it was typed with.
    std::vector<SweepHost> typedHosts;
    for (const SweepHost& host : every.hosts) {
        const auto before = typedBefore.find(host.key);
        // A host that is not among the resolved rows keeps its plan text as its typed address.
        typedHosts.push_back({host.key, before == typedBefore.end() ? host.text : before->second});
        typedAddresses_.emplace(host.key, typedHosts.back().text);
    }
    monitoring_ = true;
    const auto now = WallClock::now();
    outcomes_.Tell([&](OutcomeListener& listener) { listener.MonitoringStarted(now, typedHosts); });
    TellPausedHosts(now);
    // Sweeping needs both a sweeper and the all-hosts setting. Without either, each timer tick
    // probes one host.
    sweeping_ = sweeper_ && settings_.ProbeAllHosts();
    if (sweeping_) sweeper_->Start(PlanSweep());
    AddHistoryEvent(" Vigil started");
    // The history save is tried even if the host-list save throws; their failures are thrown
    // afterwards.
    RunEveryStep({[this] { SaveHostListAtOnce(); }, [this] { SaveHistoryAtOnce(); }});
}

void HostMonitor::Stop()
{
    // std::exchange clears sweeping_ and returns its old value, so the sweeper is stopped only if
    // it was running.
    if (std::exchange(sweeping_, false)) sweeper_->Stop();
    EndMonitoring(TrackingEnd::Stop);
    view_.SetPingTimer(false);
    view_.SetRunningOptions(false);
    blanking_.SetOn(true);
}

void HostMonitor::Clear()
{
    if (!view_.Ask("Clear all addresses?")) return;
    // A tick may have begun while the question was open: clear after it.
    RunCommand([this] {
        const auto now = WallClock::now();
        // Each row with a host is told as cleared before the grid is emptied, while its key can
        // still be read.
        for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row)
            if (table_.HasAddress(row)) {
                const HostKey key = table_.HostKeyOf(row);
                outcomes_.Tell([&](OutcomeListener& listener) { listener.HostEnded(key, now, TrackingEnd::Cleared); });
            }
        AddHistoryEvent(" Vigil cleared");
        table_.ClearStringGrid();
        // The pause timer is recomputed from whatever pauses the cleared grid still holds.
        SetPauseTimer();
        SaveHistoryAtOnce();
    });
}

void HostMonitor::Exit()
{
    // EndProgram sets ending_, after which a repeated Exit does nothing.
    if (ending_) return;
    SaveHostList();
    AddHistoryEvent(" Vigil stopped");
    history_.SaveHistory();
    EndProgram();
}

void HostMonitor::RequestExit()
{
    AfterProbe([this] { Exit(); });
}

void HostMonitor::ExitAtShutdown(Report report)
{
    // The report is moved into the queued command, which may run after this call has returned.
    AfterProbe([this, report = std::move(report)] {
        // This is checked again inside the command, because another exit may have ended the
        // program while this one waited.
        if (ending_) return;
        SaveEveryFile(report, " Vigil stopped");
        EndProgram();
    });
}

void HostMonitor::SaveForSession(const Report& report)
{
    // A session save that arrives after the program began ending is ignored.
    if (!ending_) SaveEveryFile(report, nullptr);
}

void HostMonitor::AfterProbe(std::function<void()> command)
{
    // A name lookup may wait many seconds for a name server: the probe is
    // abandoned then. Otherwise the reply or the time-out comes soon.
    if (commands_.TickInFlight() && probe_.LookingUp())
        command();
    else
        RunCommand(std::move(command));
}

void HostMonitor::SaveEveryFile(const Report& report, const char* event)
{
    // startupLoaded_ stays false until LoadAtStartUp first runs.
    if (!startupLoaded_) return;
    try {
        // The history step runs even if the host-list save throws. The failures are then caught
        // and handed to report, not thrown on.
        RunEveryStep({[this] { SaveHostList(); },
                      [this, event] {
                          if (event) AddHistoryEvent(event);
                          history_.SaveHistory();
                      }});
    } catch (const std::exception& e) {
        report(e.what());
    }
}

void HostMonitor::EndProgram()
{
    // ending_ is set first, so the guards in the tick and command methods already stop before the
    // end of monitoring is told.
    ending_ = true;
    if (std::exchange(sweeping_, false)) sweeper_->Stop();
    EndMonitoring(TrackingEnd::Exit);
    view_.EndProgram();
}

void HostMonitor::EndMonitoring(TrackingEnd why)
{
    // monitoring_ is cleared as it is read, so MonitoringEnded is told once per run, whichever of
    // Stop or EndProgram comes first.
    if (!std::exchange(monitoring_, false)) return;
    outcomes_.Tell([why](OutcomeListener& listener) { listener.MonitoringEnded(WallClock::now(), why); });
}

std::vector<std::pair<int, std::string>> HostMonitor::ResolvedRows() const
{
    std::vector<std::pair<int, std::string>> rows;
    // A row is kept only when its host key has a typed address that differs from the row's current
    // address text. Rows whose key is not in typedAddresses_ are passed over.
    for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row)
        if (const std::string* typed = TypedAddress(table_.HostKeyOf(row)); typed && *typed != table_.Text(Table::AddressCol, row))
            rows.emplace_back(row, *typed);
    return rows;
}

const std::string* HostMonitor::TypedAddress(HostKey key) const
{
    const auto found = typedAddresses_.find(key);
    // The pointer refers into typedAddresses_ and stays valid until the map changes, which Start
    // does by clearing and refilling it.
    return found == typedAddresses_.end() ? nullptr : &found->second;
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

void HostMonitor::Silence()
{
    silenced_ = true;
    view_.SetAlarmTimer(false);
    outcomes_.Tell([](OutcomeListener& listener) { listener.AlarmsSilenced(); });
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
    // Each event text begins with a space, which separates it from the date text.
    history_.AddLine(Now() + event);
}

void HostMonitor::SaveHistoryAtOnce()
{
    // Saves go through unwatchedSaves_, keyed by the file name, so each file's failures are
    // counted apart.
    unwatchedSaves_.Save(HistoryFileName, [this] { history_.SaveHistory(); });
}

void HostMonitor::SaveAndShowHistory()
{
    RunEveryStep({[this] { SaveHistoryAtOnce(); }, [this] { view_.ShowHistory(); }});
}

void HostMonitor::SaveHostListAtOnce()
{
    unwatchedSaves_.Save(HostListFileName, [this] { SaveHostList(); });
}

void HostMonitor::LoadHostList()
{
    // The same hostListFile_ both loads and saves the list, so a load that failed can hold back
    // SaveHostList.
    hostListFile_.Load(HostListFileName, [this](const JudgedFile& file) { HostList::Decode(table_, file.bytes); });
}

void HostMonitor::SaveHostList()
{
    hostListFile_.Save(HostListFileName, [this] { SaveStringGrid(table_); });
}

}  // namespace vigil
