#include "Settings/SettingsBlock.h"

#include "Common/ByteFields.h"
#include "Common/Utf8Text.h"

#include <map>
#include <optional>

namespace vigil::SettingsBlock {
namespace {

constexpr std::size_t CrcSize = 4;

using Fields = std::map<std::uint16_t, std::string_view>;

void PutField(std::string& out, FieldId id, std::string_view value)
{
    PutNumber(out, id, 2);
    PutNumber(out, static_cast<std::uint32_t>(value.size()), 2);
    out += value;
}

// The fields of a block whose CRC already matched; nothing when they do not
// fill it exactly. A later field of the same id wins.
std::optional<Fields> ParseFields(ByteReader& in)
{
    auto count = in.Number(2);
    if (!count) return std::nullopt;
    Fields fields;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto id = in.Number(2);
        auto length = in.Number(2);
        if (!id || !length) return std::nullopt;
        auto value = in.Bytes(*length);
        if (!value) return std::nullopt;
        fields[static_cast<std::uint16_t>(*id)] = *value;
    }
    if (!in.AtEnd()) return std::nullopt;
    return fields;
}

// A flag field holds one byte; absent, it keeps its default.
bool ReadFlag(const Fields& fields, FieldId id, bool& flag)
{
    const auto found = fields.find(id);
    if (found == fields.end()) return true;
    if (found->second.size() != 1) return false;
    flag = found->second[0] != 0;
    return true;
}

// A text field holds UTF-8 bytes; absent, it keeps its default.
void ReadText(const Fields& fields, FieldId id, std::string& text)
{
    const auto found = fields.find(id);
    if (found != fields.end()) text = found->second;
}

}  // namespace

std::string Encode(const ExtraSettings& settings)
{
    if (settings == ExtraSettings{}) return {};
    std::string out(Magic);
    PutNumber(out, Version, 1);
    std::string fields;
    std::uint32_t count = 0;
    const auto put = [&](FieldId id, std::string_view value) {
        PutField(fields, id, value);
        ++count;
    };
    if (settings.probeAllHosts) put(ProbeAllHostsField, "\x01");
    if (!settings.runOnAlarm.empty()) {
        const std::string_view text = settings.runOnAlarm;
        put(RunOnAlarmField, text.substr(0, Utf8::CutLength(text, 0xFFFF)));
    }
    if (settings.keepResults) put(KeepResultsField, "\x01");
    PutNumber(out, count, 2);
    out += fields;
    PutNumber(out, Crc32(out), CrcSize);
    return out;
}

Decoded Decode(std::string_view tail)
{
    if (!tail.starts_with(Magic)) return {};
    const Decoded damaged{{}, true};
    if (tail.size() < Magic.size() + 1 + CrcSize) return damaged;
    const std::string_view covered = tail.substr(0, tail.size() - CrcSize);
    ByteReader crc(tail.substr(covered.size()));
    if (crc.Number(CrcSize) != Crc32(covered)) return damaged;
    ByteReader in(covered.substr(Magic.size()));
    if (in.Number(1) != Version) return {};
    const auto fields = ParseFields(in);
    Decoded decoded;
    if (!fields || !ReadFlag(*fields, ProbeAllHostsField, decoded.settings.probeAllHosts) ||
        !ReadFlag(*fields, KeepResultsField, decoded.settings.keepResults))
        return damaged;
    ReadText(*fields, RunOnAlarmField, decoded.settings.runOnAlarm);
    return decoded;
}

}  // namespace vigil::SettingsBlock
