#pragma once

// Keeps the metrics' count of hosts and their figures in step with the
// rows the user edits while monitoring is stopped.
#include "MainForm/MonitorTable.h"
#include "Metrics/HostFigures.h"

namespace vigil {

class TableHostsWatch : public TableListener {
public:
    TableHostsWatch(const MonitorTable& table, MetricsBoard& board) : table_(table), board_(board) {}

    // The table as it stands: its rows with an address and their hosts.
    void Count();
    void CellChanged(int col, int row) override;
    void TableChanged() override;

private:
    const MonitorTable& table_;
    MetricsBoard& board_;
};

}  // namespace vigil
