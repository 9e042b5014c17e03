// The host monitor's probe cycle: each tick probes the next host in turn,
// writes its outcome to its row and raises its alarm when it has failed
// too often.
#include "Common/EveryStep.h"
#include "Common/IntConversion.h"
#include "History/HistoryLog.h"
#include "ICMP/TcpTarget.h"
#include "MainForm/HistoryCheck.h"
#include "MainForm/AlarmNotice.h"
#include "MainForm/HostMonitor.h"
#include "MainForm/MonitorView.h"
#include "MainForm/TableOrder.h"
#include "Settings/SettingsValues.h"

#include <exception>
#include <utility>

namespace vigil {
namespace {

using Table = MonitorTable;

// Maps a failed probe's status to the words that go before the address in the alarm and history
// line; any status not listed gives "Unknown error".
const char* ReasonFor(EchoStatus status)
{
    switch (status) {
    case EchoStatus::NoEchoReply: return "No response from";
    case EchoStatus::HostNotResolved: return "Unable to resolve hostname";
    case EchoStatus::ConnectionRefused: return "Connection refused by";
    default: return "Unknown error";
    }
}

}  // namespace

// A tick in two halves: BeginTick picks and marks the row, the probe runs right here, and
// FinishTick records it; when BeginTick gives nothing (ending, sweeping, a refused tick, no row
// found), nothing is probed.
void HostMonitor::RunTick()
{
    if (auto pending = BeginTick())
        FinishTick(*pending, probe_.Probe(pending->host));
}

std::optional<PendingProbe> HostMonitor::BeginTick()
{
    if (ending_) return std::nullopt;
    // Pauses that have reached their end are lifted before a row is chosen, so a resumed host can
    // be probed in this very tick; while sweeping, the tick only hands the sweeper a fresh plan.
    if (EndDuePauses()) SetPauseTimer();
    if (sweeping_) {
        sweeper_->Offer(PlanSweep());
        return std::nullopt;
    }
    // A tick the command queue refuses is recorded as missed, so that BeginMissedTick can run it
    // later.
    if (!commands_.TickMayBegin()) {
        commands_.TickMissed();
        return std::nullopt;
    }
    // Paused hosts are passed over within the tick, so that they never slow the others.
    const auto row = NextUnpausedRow(table_.PingRow);
    if (!row) return std::nullopt;
    table_.PingRow = *row;
    // TickBegan is reached only once a row is chosen; the Release guard in FinishTick pairs it
    // with TickEnded.
    commands_.TickBegan();
    view_.SetBusyCursor(true);
    PendingProbe pending{table_.PingRow, table_.Text(Table::AddressCol, table_.PingRow)};
    table_.Row = pending.row;
    view_.ShowCurrentCell();
    // The probe date is written before the probe runs; RaiseAlarm later takes this text for the
    // history line.
    table_.SetText(Table::DateCol, pending.row, Now());
    pending.sent = WallClock::now();
    return pending;
}

std::optional<PendingProbe> HostMonitor::BeginMissedTick()
{
    // Runs a refused tick only when the queue owes one, and it still passes every check of
    // BeginTick.
    if (!commands_.TakeMissedTick()) return std::nullopt;
    return BeginTick();
}

void HostMonitor::FinishTick(const PendingProbe& pending, const EchoOutcome& outcome)
{
    std::exception_ptr failed;
    {
        // Release calls TickEnded however this block is left, on the early return while ending as
        // well as on a throw from sorting or the view.
        struct Release {
            CommandQueue& commands;
            ~Release() { commands.TickEnded(); }
        } release{commands_};
        // An abandoned probe: the files are saved, the row keeps its result.
        if (ending_) return;
        // A failure while recording is held rather than thrown, so the sort, the cursor's advance
        // and the normal cursor still happen first.
        try {
            RecordProbe(pending.row, outcome, pending.sent);
        } catch (...) {
            failed = std::current_exception();
        }
        if (settings_.AutoSort())
            SortStringGrid(table_);
        AdvancePingRow();
        view_.SetBusyCursor(false);
    }
    // Last, so that a failing save or row leaves the tick whole.
    RunEveryStep({[&failed] { if (failed) std::rethrow_exception(failed); },
                  [this] { if (std::exchange(alarmLogged_, false)) SaveAndShowHistory(); }});
}

// With counted false a failure neither raises Tries nor can alarm, yet the outcome is still stored
// and told; a reply ends the host's down state and reports its recovery whatever counted is.
void HostMonitor::RecordProbe(int row, const EchoOutcome& outcome, WallClock::time_point sent, bool counted)
{
    table_.RecordOutcome(row, {outcome.replied, outcome.roundTripTime});
    bool alarm = false;
    if (outcome.replied) {
        RecordReply(row, outcome);
        if (auto address = stateChanges_.Answered(table_.HostKeyOf(row)))
            ReportChange(row, HostEvent::Recovery, RecoveryReason, *address);
    } else if (counted)
        alarm = RecordFailure(row, outcome.status);
    TellOutcome(row, outcome, sent, alarm, counted);
    // A Tries text that does not convert is told once the row is whole.
    if (const auto error = std::exchange(triesError_, nullptr)) std::rethrow_exception(error);
}

// The record is built from the row after recording, so the address is the typed one when
// TypedAddress has it, or else the cell, which may by now hold the resolved name.
void HostMonitor::TellOutcome(int row, const EchoOutcome& outcome, WallClock::time_point sent, bool alarm,
                              bool counted)
{
    ProbeRecord record;
    record.key = table_.HostKeyOf(row);
    const std::string* typed = TypedAddress(record.key);
    record.address = typed ? *typed : table_.Text(Table::AddressCol, row);
    if (settings_.AlwaysResolve() && outcome.replied && outcome.hostName != NameUnavailable)
        record.name = outcome.hostName;
    record.location = table_.Text(Table::LocationCol, row);
    record.description = table_.Text(Table::DescriptionCol, row);
    record.comment = table_.Text(Table::CommentCol, row);
    record.tcp = ParseTcpTarget(record.address).has_value();
    record.sent = sent;
    record.replied = outcome.replied;
    // A missing reply is recorded as 0 microseconds, whatever the outcome holds.
    record.microseconds = outcome.replied ? outcome.roundTripMicros : 0;
    record.status = outcome.status;
    if (!outcome.replied) record.reason = ReasonFor(outcome.status);
    record.counted = counted;
    record.alarm = alarm;
    // The record lives in this frame and is handed to each listener by reference, so it is valid
    // only during the call.
    outcomes_.Tell([&record](OutcomeListener& listener) { listener.ProbeEnded(record); });
}

void HostMonitor::RecordReply(int row, const EchoOutcome& outcome)
{
    // With AlwaysResolve the address cell is replaced by the resolved name, which is why
    // TellOutcome prefers the typed address.
    if (settings_.AlwaysResolve() && outcome.hostName != NameUnavailable)
        table_.SetText(Table::AddressCol, row, outcome.hostName);
    table_.SetText(Table::TimeCol, row, std::to_string(outcome.roundTripTime));
    table_.SetTag(Table::AddressCol, row, Table::Black);
    if (StrToInt(table_.Text(Table::TriesCol, row)) > 0)
        table_.SetText(Table::TriesCol, row, "0");
}

// Example: Tries "2" and TriesInForce 2 give raised 3; since 3 > 2 the alarm fires and RaiseAlarm
// sets Tries back to "0", so the next failure counts from 1.
bool HostMonitor::RecordFailure(int row, EchoStatus status)
{
    const char* reason = ReasonFor(status);
    // The sum is taken in 64 bits, so adding one to the largest int cannot overflow.
    const std::int64_t raised = std::int64_t{StrToInt(table_.Text(Table::TriesCol, row))} + 1;
    table_.SetText(Table::TriesCol, row, std::to_string(raised));
    // TriesInForce may leave a conversion error in triesError_, which RecordProbe rethrows once
    // the row is whole.
    const bool alarm = StrToInt(table_.Text(Table::TriesCol, row)) > settings_.TriesInForce(triesError_);
    if (alarm) RaiseAlarm(row, reason);
    table_.SetTag(Table::AddressCol, row, Table::Red);
    table_.SetText(Table::TimeCol, row, "> " + settings_.AlarmTreshold());
    return alarm;
}

void HostMonitor::RaiseAlarm(int row, const char* reason)
{
    table_.SetText(Table::TriesCol, row, "0");
    const std::string& address = table_.Text(Table::AddressCol, row);
    // changed is true only for the host's first alarm since it last answered: the notice repeats
    // on each alarm unless silenced, but the state change is reported once.
    const bool changed = stateChanges_.Alarmed(table_.HostKeyOf(row), address);
    // Once silenced, a host already in alarm stays quiet until it answers.
    if (changed || !silenced_) {
        view_.AnnounceAlarm(MakeAlarmNotice(table_, row, reason));
        if (settings_.AudibleAlarm())
            view_.SetAlarmTimer(true);
    }
    if (changed) ReportChange(row, HostEvent::Alarm, reason, address);
    // The history gets a line only when it does not already name the address; alarmLogged_ makes
    // the caller save and show it once, after the tick or batch.
    if (!HistoryNames(history_.Text(), address)) {
        history_.AddLine(table_.Text(Table::DateCol, row) + " " + reason + " " + address);
        alarmLogged_ = true;
    }
}

void HostMonitor::ReportChange(int row, HostEvent::Kind kind, const std::string& reason, const std::string& address)
{
    view_.HostStateChanged(MakeHostEvent(table_, row, kind, reason, address), settings_.AppliedRunOnAlarm());
}

void HostMonitor::AdvancePingRow()
{
    ++table_.PingRow;
    // Wraps to the first data row after the last row or at a row with no address.
    if (table_.PingRow > Table::LastDataRow || !table_.HasAddress(table_.PingRow))
        table_.PingRow = 1;
}

}  // namespace vigil
