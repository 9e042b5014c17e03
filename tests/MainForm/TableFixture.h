/*
 * Test helpers for MonitorTable: PutHosts writes address and response-time pairs into consecutive
 * rows starting at firstRow, and Column reads one column's texts back over an inclusive row range,
 * so a test can compare a column with one vector.
 */
#pragma once

#include "MainForm/MonitorTable.h"

#include <string>
#include <vector>

namespace vigil::test {

// Puts hosts into rows 1, 2, ...: each entry is the address, then the
// response-time text.
inline void PutHosts(MonitorTable& table, const std::vector<std::pair<std::string, std::string>>& hosts,
                     int firstRow = 1)
{
    int row = firstRow;
    for (const auto& [address, time] : hosts) {
        table.SetText(MonitorTable::AddressCol, row, address);
        table.SetText(MonitorTable::TimeCol, row, time);
        ++row;
    }
}

inline std::vector<std::string> Column(const MonitorTable& table, int col, int firstRow, int lastRow)
{
    std::vector<std::string> texts;
    for (int row = firstRow; row <= lastRow; ++row)
        texts.push_back(table.Text(col, row));
    return texts;
}

}  // namespace vigil::test
