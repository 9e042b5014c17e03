#include "Common/Errors.h"
#include "Common/Utf8Text.h"
#include "Settings/SettingsBlock.h"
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

// The block behind the record: a damaged one gives the defaults, and what
// was read comes back the same, undamaged, after a save: the settings, the
// fields of unknown ids and a block of a higher version.
bool BlockSavedAsRead(std::string_view tail)
{
    const auto read = vigil::SettingsBlock::Decode(tail);
    if (read.damaged && (read.settings != vigil::ExtraSettings{} || read.unread != vigil::UnreadSettings{}))
        return false;
    const auto again = vigil::SettingsBlock::Decode(vigil::SettingsBlock::Encode(read.settings, read.unread));
    return !again.damaged && again.settings == read.settings && again.unread == read.unread;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size >= vigil::SettingsRecord::Size && !BlockSavedAsRead(bytes.substr(vigil::SettingsRecord::Size)))
        __builtin_trap();
    try {
        const auto stored = vigil::SettingsRecord::Decode(bytes);
        const auto again = vigil::SettingsRecord::Decode(vigil::SettingsRecord::Encode(stored));
        if (!SavedAsItFits(stored.alarmTreshold, again.alarmTreshold, 7) || !SavedAsItFits(stored.tries, again.tries, 2) ||
            !SavedAsItFits(stored.pingInterval, again.pingInterval, 5))
            __builtin_trap();
    } catch (const vigil::IoError&) {
        // Shorter than a record.
    }
    return 0;
}
