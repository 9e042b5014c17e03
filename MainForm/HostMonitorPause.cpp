// The host monitor's pauses: hosts set aside for a while are passed over
// by both cycles until their pause ends.
#include "MainForm/HostMonitor.h"
#include "MainForm/MonitorView.h"

#include <algorithm>
#include <utility>

namespace vigil {
namespace {

using Table = MonitorTable;

// Long delays are met in steps, so that a moved clock is noticed.
constexpr std::chrono::milliseconds LongestPauseWait = std::chrono::hours(1);

}  // namespace

void HostMonitor::PauseHosts(std::vector<HostKey> hosts, std::optional<std::chrono::minutes> length)
{
    // The host list is moved into the command, which runs after any tick in flight.
    RunCommand([this, hosts = std::move(hosts), length] {
        const auto now = Clock();
        // One clock reading builds one pause, with one end, for every host of the command.
        const HostPause pause = PauseFrom(WallClock::to_time_t(now), length);
        for (HostKey key : hosts) {
            const auto row = table_.RowOfHost(key);
            // A host that is gone since the request, or whose row has no address, is skipped.
            if (!row || !table_.HasAddress(*row)) continue;
            const bool wasPaused = table_.Paused(*row);
            table_.SetPause(*row, pause);
            // Pausing an already paused host only moves its end; the listeners are not told again.
            if (!wasPaused)
                outcomes_.Tell([&](OutcomeListener& listener) { listener.HostEnded(key, now, TrackingEnd::Paused); });
        }
        SetPauseTimer();
    });
}

void HostMonitor::ResumeHosts(std::vector<HostKey> hosts)
{
    RunCommand([this, hosts = std::move(hosts)] {
        const auto now = Clock();
        for (HostKey key : hosts)
            if (const auto row = table_.RowOfHost(key); row && table_.Paused(*row)) EndPause(*row, now);
        SetPauseTimer();
    });
}

void HostMonitor::PauseTimerTimer()
{
    // The timer may fire early or late against a moved clock. EndDuePauses judges by Clock, and
    // SetPauseTimer rearms for whatever remains.
    EndDuePauses();
    SetPauseTimer();
}

bool HostMonitor::EndDuePauses()
{
    const auto now = Clock();
    const std::time_t seconds = WallClock::to_time_t(now);
    bool ended = false;
    for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row)
        if (const auto& pause = table_.Pause(row); pause && pause->EndedBy(seconds)) {
            EndPause(row, now);
            ended = true;
        }
    return ended;
}

void HostMonitor::EndPause(int row, WallClock::time_point now)
{
    table_.SetPause(row, std::nullopt);
    const HostKey key = table_.HostKeyOf(row);
    outcomes_.Tell([&](OutcomeListener& listener) { listener.HostResumed(key, now); });
}

void HostMonitor::TellPausedHosts(WallClock::time_point now)
{
    for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row)
        if (table_.Paused(row)) {
            const HostKey key = table_.HostKeyOf(row);
            outcomes_.Tell([&](OutcomeListener& listener) { listener.HostEnded(key, now, TrackingEnd::Paused); });
        }
}

void HostMonitor::SetPauseTimer()
{
    std::optional<std::time_t> next;
    for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row)
        if (const auto& pause = table_.Pause(row); pause && pause->until) next = std::min(next.value_or(*pause->until), *pause->until);
    if (!next) {
        view_.SetPauseTimer(std::nullopt);
        return;
    }
    // The delay is rounded up, so the timer does not fire before the end second. An end already
    // past gives zero, and one more than an hour off is waited for in one-hour steps, each
    // rearming here.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(WallClock::from_time_t(*next) - Clock());
    view_.SetPauseTimer(std::clamp(delay, std::chrono::milliseconds(0), LongestPauseWait));
}

std::optional<int> HostMonitor::NextUnpausedRow(int from) const
{
    int row = from;
    // step only bounds the loop to one pass over the rows. The row wraps to the first data row
    // after the last row, or when the next row has no address.
    for (int step = Table::FirstDataRow; step <= Table::LastDataRow; ++step) {
        if (!table_.Paused(row)) return row;
        row = row >= Table::LastDataRow || !table_.HasAddress(row + 1) ? Table::FirstDataRow : row + 1;
    }
    // Every row visited in the pass was paused.
    return std::nullopt;
}

}  // namespace vigil
