#include "Metrics/TableHostsWatch.h"

#include <unordered_set>

namespace vigil {

void TableHostsWatch::Count()
{
    std::unordered_set<HostKey> keys;
    for (int row = MonitorTable::FirstDataRow; row <= MonitorTable::LastDataRow; ++row)
        if (table_.HasAddress(row)) keys.insert(table_.HostKeyOf(row));
    board_.TableHosts(keys);
}

void TableHostsWatch::CellChanged(int col, int /*row*/)
{
    // While monitoring, the rows are the run's: Start and the ends of hosts tell them.
    if (col == MonitorTable::AddressCol && !board_.Monitoring()) Count();
}

void TableHostsWatch::TableChanged()
{
    if (!board_.Monitoring()) Count();
}

}  // namespace vigil
