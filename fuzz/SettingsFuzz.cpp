#include "Common/Errors.h"
#include "Common/Utf8Text.h"
#include "Settings/SettingsRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// A text read back after a save: whole when it fits its field, else cut
// before the first character that does not (old Windows-1252 bytes grow
// when read as their letters).
bool SavedAsItFits(const std::string& read, const std::string& again, std::size_t capacity)
{
    return again == read.substr(0, vigil::Utf8::CutLength(read, capacity));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto stored = vigil::SettingsRecord::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
        const auto again = vigil::SettingsRecord::Decode(vigil::SettingsRecord::Encode(stored));
        if (!SavedAsItFits(stored.alarmTreshold, again.alarmTreshold, 7) || !SavedAsItFits(stored.tries, again.tries, 2) ||
            !SavedAsItFits(stored.pingInterval, again.pingInterval, 5))
            __builtin_trap();
    } catch (const vigil::IoError&) {
        // Shorter than a record.
    }
    return 0;
}
