#pragma once

// Keeps the metrics' count of hosts and their figures in step with the
// rows the user edits while monitoring is stopped.
#include "MainForm/MonitorTable.h"
#include "Metrics/HostFigures.h"

#include <functional>
#include <string>

namespace vigil {

class TableHostsWatch : public TableListener {
public:
    // The address a host was typed with, when the monitor knows it (the
    // row may show the name Resolve found); null for a host not run yet.
    using TypedAddress = std::function<const std::string*(HostKey)>;

    TableHostsWatch(const MonitorTable& table, MetricsBoard& board, TypedAddress typed)
        : table_(table), board_(board), typed_(std::move(typed)) {}

    // The table as it stands: its rows with an address and, after an edit
    // of an address, the hosts whose figures stay.
    void Count(bool addressEdited);
    void CellChanged(int col, int row) override;
    void TableChanged() override;

private:
    const MonitorTable& table_;
    MetricsBoard& board_;
    TypedAddress typed_;
};

}  // namespace vigil
