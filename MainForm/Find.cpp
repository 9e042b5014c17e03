/*
 * Scans the data rows top to bottom, and each row's searched columns left to right, returning the
 * first row whose cell holds the text.
 */
#include "MainForm/Find.h"

#include "MainForm/MonitorTable.h"

namespace vigil {

std::optional<int> FindHostRow(const MonitorTable& table, std::string_view text)
{
    // An empty text would be found at offset 0 of any cell, so the first data row would always
    // match.
    if (text.empty()) return std::nullopt;
    for (int row = MonitorTable::FirstDataRow; row <= MonitorTable::LastDataRow; ++row)
        for (int col = 0; col < MonitorTable::ColCount; ++col)
            if (Columns[col].searched && table.Text(col, row).find(text) != std::string::npos)
                return row;
    return std::nullopt;
}

}  // namespace vigil
