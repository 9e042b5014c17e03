#include "Common/Errors.h"
#include "MainForm/HostListFile.h"
#include "MainForm/MonitorTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vigil::MonitorTable table;
    try {
        vigil::HostList::Decode(table, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vigil::IoError&) {
        // A short file is reported; the rows before it stay loaded.
    }
    // What was loaded must save again, and load back to the same texts.
    const std::string saved = vigil::HostList::Encode(table);
    vigil::MonitorTable again;
    vigil::HostList::Decode(again, saved);
    for (int row = 1; row <= vigil::MonitorTable::LastDataRow; ++row)
        for (int col = 0; col < vigil::MonitorTable::ColCount; ++col)
            if (again.Text(col, row) != table.Text(col, row)) __builtin_trap();
    return 0;
}
