/*
 * Keeps the grid's cells in slots reached through a row-to-slot map, so rows swap by exchanging
 * indices while texts, outcomes, pauses and generations stay put. A text or tag change that alters
 * a value notifies listeners for that cell, or, inside a Batch, once with TableChanged when the
 * outermost batch ends. A host key packs the slot into the upper 32 bits and the slot's generation
 * into the lower ones, so the key survives moves but goes stale once the row gets a new host or
 * Start resets it.
 */
#include "MainForm/MonitorTable.h"

#include <utility>

namespace vigil {

MonitorTable::Batch::~Batch()
{
    // Only the outermost batch notifies, and only if some cell changed inside it; the flag is
    // cleared before any listener runs.
    if (--table_.batchDepth_ == 0 && table_.batchChanged_) {
        table_.batchChanged_ = false;
        for (TableListener* listener : table_.listeners_) listener->TableChanged();
    }
}

void MonitorTable::Changed(int col, int row)
{
    if (batchDepth_ > 0)
        batchChanged_ = true;
    else
        for (TableListener* listener : listeners_) listener->CellChanged(col, row);
}

// A cell given what it holds is left alone and nobody is told: a sweep
// writes every row's time and colour each interval, mostly unchanged.
void MonitorTable::SetText(int col, int row, std::string text)
{
    std::string& cell = Cells(row)[col].text;
    if (cell == text) return;
    cell = std::move(text);
    Changed(col, row);
}

void MonitorTable::SetTag(int col, int row, int tag)
{
    int& cell = Cells(row)[col].tag;
    if (cell == tag) return;
    cell = tag;
    Changed(col, row);
}

void MonitorTable::EditText(int col, int row, std::string text)
{
    if (col == AddressCol && text != Text(col, row)) NewHost(row);
    SetText(col, row, std::move(text));
}

void MonitorTable::SwapRows(int a, int b)
{
    if (a == b) return;
    std::swap(slots_[a], slots_[b]);
    // Both maps are updated, so RowOfHost finds the host at its new row.
    rowOfSlot_[static_cast<std::size_t>(slots_[a])] = a;
    rowOfSlot_[static_cast<std::size_t>(slots_[b])] = b;
    for (int col = 0; col < ColCount; ++col) {
        Changed(col, a);
        Changed(col, b);
    }
}

void MonitorTable::WriteCaptions()
{
    Batch batch(*this);
    for (int col = 0; col < ColCount; ++col)
        SetText(col, 0, Columns[col].caption);
}

void MonitorTable::ResetStringGrid()
{
    Batch batch(*this);
    for (int row = FirstDataRow; row <= LastDataRow; ++row) {
        SetText(TimeCol, row, "");
        SetText(DateCol, row, "");
        SetText(TriesCol, row, "0");
        SetTag(AddressCol, row, Black);
        NextGeneration(row);
    }
}

void MonitorTable::ClearStringGrid()
{
    Batch batch(*this);
    for (int row = FirstDataRow; row <= LastDataRow; ++row)
        ClearRow(row);
}

void MonitorTable::ClearRow(int row)
{
    for (int col = 0; col < ColCount; ++col)
        SetText(col, row, Columns[col].blanked ? "" : "0");
    SetTag(AddressCol, row, Black);
    NewHost(row);
}

void MonitorTable::NewHost(int row)
{
    NextGeneration(row);
    if (Paused(row)) SetPause(row, std::nullopt);
}

void MonitorTable::NextGeneration(int row)
{
    OutcomesOf(row).Forget();
    ++generations_[static_cast<std::size_t>(slots_[row])];
}

void MonitorTable::SetPause(int row, std::optional<HostPause> pause)
{
    pauses_[static_cast<std::size_t>(slots_[row])] = pause;
    // The whole row is drawn otherwise.
    for (int col = 0; col < ColCount; ++col) Changed(col, row);
}

std::uint64_t MonitorTable::HostKeyOf(int row) const
{
    const auto slot = static_cast<std::size_t>(slots_[row]);
    return std::uint64_t{slot} << 32 | generations_[slot];
}

std::optional<int> MonitorTable::RowOfHost(std::uint64_t key) const
{
    const std::uint64_t slot = key >> 32;
    // Example: the key for slot 5 at generation 3 is 5<<32|3; after NextGeneration the slot is at
    // generation 4, so the old key names no row.
    if (slot >= RowCount || generations_[slot] != static_cast<std::uint32_t>(key)) return std::nullopt;
    return rowOfSlot_[slot];
}

}  // namespace vigil
