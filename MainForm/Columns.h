#pragma once

#include <array>
#include <cstddef>

namespace vigil {

// One column of the monitor table: its caption, its width in the grid, its
// field in a host list record, and what the program does with it.
struct ColumnInfo {
    const char* caption;
    int width;                  // pixels
    std::size_t fieldOffset;    // bytes from the start of a record
    std::size_t fieldCapacity;  // text bytes after the field's length byte
    bool fixed;     // kept in sight while the grid scrolls sideways; never typed into
    bool searched;  // Find looks for its text here
    bool blanked;   // emptied with the current row when its address is erased
};

// Column order: round-trip time, date and time of the latest probe,
// address, location, description, comment, failures in a row.
inline constexpr std::array<ColumnInfo, 7> Columns{{
    {"[ms]", 52, 0, 7, true, false, true},
    {"Date     Time", 126, 8, 20, true, false, true},
    {"Address", 125, 29, 15, false, true, true},
    {"Location", 123, 45, 30, false, true, true},
    {"Description", 134, 76, 30, false, true, true},
    {"Comment", 208, 107, 50, false, true, true},
    {"Tries", 64, 158, 7, false, false, false},
}};

// The bytes of one host list record: every field back to back.
inline constexpr std::size_t HostRecordSize = Columns.back().fieldOffset + 1 + Columns.back().fieldCapacity;
static_assert(HostRecordSize == 166);

// The fixed columns come first.
constexpr int FixedColumnCount()
{
    int count = 0;
    while (count < static_cast<int>(Columns.size()) && Columns[count].fixed) ++count;
    return count;
}

constexpr int FixedColumnsWidth()
{
    int width = 0;
    for (int col = 0; col < FixedColumnCount(); ++col) width += Columns[col].width;
    return width;
}

}  // namespace vigil
