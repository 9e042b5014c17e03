#include "Metrics/TableHostsWatch.h"

#include <unordered_set>

namespace vigil {

void TableHostsWatch::Count(bool addressEdited)
{
    int rows = 0;
    std::unordered_set<std::string> addresses;
    for (int row = MonitorTable::FirstDataRow; row <= MonitorTable::LastDataRow; ++row) {
        if (!table_.HasAddress(row)) continue;
        ++rows;
        const std::string* typed = typed_ ? typed_(table_.HostKeyOf(row)) : nullptr;
        addresses.insert(typed ? *typed : table_.Text(MonitorTable::AddressCol, row));
    }
    board_.TableHosts(rows, addressEdited ? &addresses : nullptr);
}

void TableHostsWatch::CellChanged(int col, int /*row*/)
{
    // While monitoring, the rows are the run's: Start and the ends of hosts
    // tell them. A single address cell changes while stopped only by the
    // user's hand; Start's reset, sorting and loading change many at once.
    if (col == MonitorTable::AddressCol && !board_.Monitoring()) Count(true);
}

void TableHostsWatch::TableChanged()
{
    if (!board_.Monitoring()) Count(false);
}

}  // namespace vigil
