#include "Common/Errors.h"
#include "Settings/SettingsRecord.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto stored = vigil::SettingsRecord::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
        const auto again = vigil::SettingsRecord::Decode(vigil::SettingsRecord::Encode(stored));
        if (again.alarmTreshold != stored.alarmTreshold || again.tries != stored.tries ||
            again.pingInterval != stored.pingInterval)
            __builtin_trap();
    } catch (const vigil::IoError&) {
        // Shorter than a record.
    }
    return 0;
}
