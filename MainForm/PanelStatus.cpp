/*
 * Turns the watch's running flag, its latest unsilenced alarm and the table's rows into the
 * panel's state and tool tip. StatusOf tests these in a fixed order: stopped, then alarm, then the
 * counts that CountLatestProbes takes over the data rows.
 */
#include "MainForm/PanelStatus.h"

#include "MainForm/MonitorTable.h"

namespace vigil {
namespace {

using Table = MonitorTable;

struct LatestProbes {
    int probed = 0;
    int failing = 0;
    int paused = 0;
    int hosts = 0;
};

// Walks rows FirstDataRow to LastDataRow. A row without an address is skipped before anything
// else. A paused host counts only as paused. A host with no recorded outcome adds to hosts alone.
// Failing looks only at the newest outcome, At(Count() - 1).
LatestProbes CountLatestProbes(const MonitorTable& table)
{
    LatestProbes count;
    for (int row = Table::FirstDataRow; row <= Table::LastDataRow; ++row) {
        const RecentOutcomes& outcomes = table.Outcomes(row);
        if (!table.HasAddress(row)) continue;
        ++count.hosts;
        if (table.Paused(row)) {
            ++count.paused;
            continue;
        }
        if (outcomes.Count() == 0) continue;
        ++count.probed;
        if (!outcomes.At(outcomes.Count() - 1).answered) ++count.failing;
    }
    return count;
}

std::string Hosts(int count)
{
    return std::to_string(count) + (count == 1 ? " host" : " hosts");
}

std::string PausedPart(int paused)
{
    return paused > 0 ? ", " + std::to_string(paused) + " paused" : std::string();
}

}  // namespace

PanelStatus PanelStatusWatch::StatusOf(const MonitorTable& table) const
{
    if (!running_) return {PanelState::Stopped, "Vigil: stopped"};
    if (alarm_) return {PanelState::Alarm, "Vigil: alarm: " + *alarm_};
    const LatestProbes latest = CountLatestProbes(table);
    // The hosts > 0 test keeps an empty table from reading as all paused; with no hosts it falls
    // through to "0 hosts answering".
    if (latest.hosts > 0 && latest.paused == latest.hosts)
        return {PanelState::Stopped, "Vigil: all hosts paused"};
    const std::string paused = PausedPart(latest.paused);
    // Example: 5 hosts, 2 paused, 3 probed, 1 of them failing gives "Vigil: 1 of 3 hosts failing,
    // 2 paused".
    if (latest.failing > 0)
        return {PanelState::Failing,
                "Vigil: " + std::to_string(latest.failing) + " of " + Hosts(latest.probed) + " failing" + paused};
    return {PanelState::Answering, "Vigil: " + Hosts(latest.probed) + " answering" + paused};
}

}  // namespace vigil
