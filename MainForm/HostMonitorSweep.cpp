// The host monitor's side of the sweeps: the plan of the hosts to probe,
// and each host's result written to its row as it comes.
#include "Common/EveryStep.h"
#include "History/HistoryLog.h"
#include "MainForm/HostMonitor.h"
#include "MainForm/TableOrder.h"
#include "Settings/SettingsValues.h"

#include <chrono>
#include <exception>
#include <utility>

namespace vigil {
namespace {

using Table = MonitorTable;

// Where a host's probe date stands while its name has not been found yet.
constexpr const char* NameUnknownText = "Looking up name";

}  // namespace

SweepPlan HostMonitor::PlanSweep(bool withPaused) const
{
    SweepPlan plan;
    for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row)
        if (table_.HasAddress(row) && (withPaused || !table_.Paused(row))) plan.hosts.push_back({table_.HostKeyOf(row), table_.Text(Table::AddressCol, row)});
    plan.threshold = std::chrono::milliseconds(probe_.TimeOut());
    plan.resolve = settings_.AlwaysResolve();
    return plan;
}

void HostMonitor::ApplySweepResults(const std::vector<SweepResult>& results)
{
    // Once the program is ending, nothing more is written.
    if (!sweeping_ || ending_) return;
    bool swept = false;
    std::exception_ptr failed;
    batchDate_.reset();
    for (const SweepResult& result : results) {
        swept = swept || result.sweepComplete;
        try {
            ApplySweepResult(result);
        } catch (...) {
            // As a failing tick does, but the other hosts' results still land.
            if (!failed) failed = std::current_exception();
        }
    }
    RunEveryStep({[&] { if (failed) std::rethrow_exception(failed); },
                  [&] { if (swept && settings_.AutoSort()) SortStringGrid(table_); },
                  [&] { if (std::exchange(alarmLogged_, false)) SaveAndShowHistory(); }});
}

// A batch's results were mostly sent within the same second or two.
const std::string& HostMonitor::BatchDateText(std::time_t when)
{
    if (!batchDate_ || batchDate_->first != when) batchDate_.emplace(when, DateText(when));
    return batchDate_->second;
}

void HostMonitor::ApplySweepResult(const SweepResult& result)
{
    if (result.sweepComplete) return;
    const auto row = table_.RowOfHost(result.key);
    // A host paused since its request went out gets nothing.
    if (!row || !table_.HasAddress(*row) || table_.Paused(*row)) return;
    // Shown only: no Tries, no alarm, no history line.
    if (result.nameUnknown) {
        table_.SetText(Table::DateCol, *row, NameUnknownText);
        return;
    }
    // A failure that does not count leaves the row to the later answer.
    if (result.counted) table_.SetText(Table::DateCol, *row, BatchDateText(std::chrono::system_clock::to_time_t(result.sent)));
    RecordProbe(*row, result.outcome, result.sent, result.counted);
}

}  // namespace vigil
