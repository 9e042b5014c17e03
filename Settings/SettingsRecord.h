#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vigil {

// The six settings values that the settings file keeps.
struct StoredSettings {
    std::string alarmTreshold;
    std::string pingInterval;
    bool audibleAlarm = false;
    bool autoSort = false;
    bool alwaysResolve = false;
    std::string tries;

    bool operator==(const StoredSettings&) const = default;
};

// The settings file's one record of 27 bytes: the threshold (capacity 7) at
// 0, seven reserved bytes, the interval (capacity 5) at 15, the three flag
// bytes at 21 to 23 and the tries (capacity 2) at 24.
namespace SettingsRecord {

constexpr std::size_t Size = 27;

// Texts are UTF-8, cut to their capacities before a whole character; flags
// written as 1 or 0, reserved
// bytes and the bytes behind each text zeroed.
std::string Encode(const StoredSettings& settings);

// Reads the first record of bytes; a text that is not valid UTF-8 is read
// as Windows-1252, any non-zero flag byte is on. Throws
// IoError "Read beyond end of file" when bytes hold less than a record.
StoredSettings Decode(std::string_view bytes);

}  // namespace SettingsRecord
}  // namespace vigil
