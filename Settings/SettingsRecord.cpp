/*
 * Lays the six stored settings into the fixed 27-byte record and reads them back: each text at its
 * own offset through ShortText over capacity + 1 bytes, each flag as a single byte.
 */
#include "Settings/SettingsRecord.h"

#include "Common/Errors.h"
#include "Common/ShortText.h"
#include "Common/Utf8Text.h"

namespace vigil::SettingsRecord {
namespace {

struct TextField {
    std::size_t offset;
    std::size_t capacity;
};

constexpr TextField AlarmTresholdField{0, 7};
constexpr TextField PingIntervalField{15, 5};
constexpr TextField TriesField{24, 2};
constexpr std::size_t AudibleAlarmByte = 21;
constexpr std::size_t AutoSortByte = 22;
constexpr std::size_t AlwaysResolveByte = 23;

void PutText(std::string& record, TextField field, std::string_view text)
{
    // The span is capacity + 1 bytes: the tries field takes bytes 24 to 26 and ends exactly at
    // Size.
    ShortText::Put({record.data() + field.offset, field.capacity + 1}, text);
}

std::string GetText(std::string_view record, TextField field)
{
    return Utf8::FromFile(ShortText::Get(record.substr(field.offset, field.capacity + 1)));
}

}  // namespace

std::string Encode(const StoredSettings& settings)
{
    // Zero-filled, so the reserved bytes 8 to 14 stay zero.
    std::string record(Size, '\0');
    PutText(record, AlarmTresholdField, settings.alarmTreshold);
    PutText(record, PingIntervalField, settings.pingInterval);
    record[AudibleAlarmByte] = settings.audibleAlarm ? 1 : 0;
    record[AutoSortByte] = settings.autoSort ? 1 : 0;
    record[AlwaysResolveByte] = settings.alwaysResolve ? 1 : 0;
    PutText(record, TriesField, settings.tries);
    return record;
}

StoredSettings Decode(std::string_view bytes)
{
    // Only a short buffer throws; bytes beyond Size are left for the settings block.
    if (bytes.size() < Size) throw IoError(IoError::ReadBeyondEnd);
    StoredSettings settings;
    settings.alarmTreshold = GetText(bytes, AlarmTresholdField);
    settings.pingInterval = GetText(bytes, PingIntervalField);
    settings.audibleAlarm = bytes[AudibleAlarmByte] != 0;
    settings.autoSort = bytes[AutoSortByte] != 0;
    settings.alwaysResolve = bytes[AlwaysResolveByte] != 0;
    settings.tries = GetText(bytes, TriesField);
    return settings;
}

}  // namespace vigil::SettingsRecord
