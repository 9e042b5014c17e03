/*
 * Listens to the table from construction to destruction and, while on, blanks the current row when
 * it moves, when one of its cells changes, or when the whole table does. BlankCurrentRow does the
 * work for every path.
 */
#include "MainForm/RowBlanking.h"

namespace vigil {

using Table = MonitorTable;

RowBlanking::RowBlanking(MonitorTable& table) : table_(table)
{
    table_.AddListener(this);
}

RowBlanking::~RowBlanking()
{
    table_.RemoveListener(this);
}

void RowBlanking::SetOn(bool on)
{
    on_ = on;
    BlankIfOn();
}

void RowBlanking::CurrentRowMoved()
{
    BlankIfOn();
}

void RowBlanking::CellChanged(int, int row)
{
    // Changes in other rows are ignored.
    if (row == table_.Row) BlankIfOn();
}

void RowBlanking::TableChanged()
{
    BlankIfOn();
}

void RowBlanking::BlankIfOn()
{
    if (on_) BlankCurrentRow();
}

void RowBlanking::BlankCurrentRow()
{
    const int row = table_.Row;
    // Rows outside the data range and rows with an address are left alone, and a notice arriving
    // during blanking returns at once.
    if (blanking_ || row < Table::FirstDataRow || row > Table::LastDataRow || table_.HasAddress(row)) return;
    blanking_ = true;  // its own changes come back as notices
    for (int col = 0; col < Table::ColCount; ++col)
        if (Columns[col].blanked && !table_.Text(col, row).empty()) table_.SetText(col, row, "");
    if (table_.Tag(Table::AddressCol, row) != Table::Black) table_.SetTag(Table::AddressCol, row, Table::Black);
    blanking_ = false;
}

}  // namespace vigil
