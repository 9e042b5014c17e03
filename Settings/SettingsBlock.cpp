/*
 * Writes and reads the tagged block of extra settings that follows the fixed record. Encode starts
 * from the unread fields, so unknown ids survive, adds each known setting that differs from its
 * default, and frames the id-ordered map with magic, version, count and CRC. Decode checks magic
 * and CRC first, keeps a higher-version block whole, then parses the fields into views of tail,
 * takes the known ones out and returns the rest as unread.
 */
#include "Settings/SettingsBlock.h"

#include "Common/ByteFields.h"
#include "Common/Utf8Text.h"

#include <map>
#include <optional>

namespace vigil::SettingsBlock {
namespace {

constexpr std::size_t CrcSize = 4;

using Fields = std::map<std::uint16_t, std::string_view>;

// Id and length each go in two bytes, so a value must stay within 65535 bytes; Encode cuts texts
// to that.
void PutField(std::string& out, std::uint16_t id, std::string_view value)
{
    PutNumber(out, id, 2);
    PutNumber(out, static_cast<std::uint32_t>(value.size()), 2);
    out += value;
}

// The fields of a block whose CRC already matched; nothing when they do not
// fill it exactly. A later field of the same id wins.
std::optional<Fields> ParseFields(ByteReader& in)
{
    // Any read past the end gives nothing, which Decode treats as a damaged block.
    auto count = in.Number(2);
    if (!count) return std::nullopt;
    Fields fields;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto id = in.Number(2);
        auto length = in.Number(2);
        if (!id || !length) return std::nullopt;
        auto value = in.Bytes(*length);
        if (!value) return std::nullopt;
        // The values are views into the caller's bytes and stay valid only while those bytes live.
        fields[static_cast<std::uint16_t>(*id)] = *value;
    }
    // Bytes left after the counted fields mean the count and the block disagree.
    if (!in.AtEnd()) return std::nullopt;
    return fields;
}

// A known field, taken out of fields, so that the unknown ones remain.
std::optional<std::string_view> TakeField(Fields& fields, FieldId id)
{
    const auto found = fields.find(id);
    if (found == fields.end()) return std::nullopt;
    const std::string_view value = found->second;
    fields.erase(found);
    return value;
}

// A flag field holds one byte; absent, it keeps its default.
bool ReadFlag(Fields& fields, FieldId id, bool& flag)
{
    // Returns false only for a flag that is present with a value of other than one byte; Decode
    // then calls the whole block damaged.
    const auto value = TakeField(fields, id);
    if (!value) return true;
    if (value->size() != 1) return false;
    flag = (*value)[0] != 0;
    return true;
}

// A text field holds UTF-8 bytes; absent, it keeps its default.
void ReadText(Fields& fields, FieldId id, std::string& text)
{
    if (const auto value = TakeField(fields, id)) text = *value;
}

}  // namespace

std::string Encode(const ExtraSettings& settings, const UnreadSettings& unread)
{
    // A higher-version block goes back unchanged, so none of this program's settings is written
    // into it.
    if (!unread.newerBlock.empty()) return unread.newerBlock;
    // Decode takes known ids out, so these start as the unknown fields it kept.
    std::map<std::uint16_t, std::string> fields = unread.fields;
    const auto put = [&fields](FieldId id, std::string_view value) { fields[id].assign(value); };
    // Only values that differ from their defaults become fields: false flags and empty texts are
    // left out.
    if (settings.probeAllHosts) fields[ProbeAllHostsField] = std::string(1, '\x01');
    if (settings.keepResults) fields[KeepResultsField] = std::string(1, '\x01');
    const auto putText = [&put](FieldId id, std::string_view text) {
        // Cut to at most 65535 bytes before a whole character, so the length fits its two bytes.
        if (!text.empty()) put(id, text.substr(0, Utf8::CutLength(text, 0xFFFF)));
    };
    putText(RunOnAlarmField, settings.runOnAlarm);
    putText(MetricsAddressField, settings.metricsAddress);
    // No fields gives no block at all, and the file is the record alone.
    if (fields.empty()) return {};
    std::string out(Magic);
    PutNumber(out, Version, 1);
    PutNumber(out, static_cast<std::uint32_t>(fields.size()), 2);
    for (const auto& [id, value] : fields) PutField(out, id, value);
    // The CRC covers magic, version, count and fields, and is appended after them.
    PutNumber(out, Crc32(out), CrcSize);
    return out;
}

Decoded Decode(std::string_view tail)
{
    if (!tail.starts_with(Magic)) return {};
    const Decoded damaged{{}, true, {}};
    // Shorter than magic, version byte and CRC together.
    if (tail.size() < Magic.size() + 1 + CrcSize) return damaged;
    const std::string_view covered = tail.substr(0, tail.size() - CrcSize);
    ByteReader crc(tail.substr(covered.size()));
    // The last four bytes hold the CRC of everything before them.
    if (crc.Number(CrcSize) != Crc32(covered)) return damaged;
    ByteReader in(covered.substr(Magic.size()));
    const auto version = in.Number(1);
    Decoded decoded;
    // A higher version is kept whole before any field is parsed, since its layout may differ.
    if (version > Version) {
        decoded.unread.newerBlock = tail;
        return decoded;
    }
    auto fields = ParseFields(in);
    // A lower version, fields that do not fill the block, or a flag of the wrong length all give
    // the defaults with damaged set.
    if (version != Version || !fields || !ReadFlag(*fields, ProbeAllHostsField, decoded.settings.probeAllHosts) ||
        !ReadFlag(*fields, KeepResultsField, decoded.settings.keepResults))
        return damaged;
    ReadText(*fields, RunOnAlarmField, decoded.settings.runOnAlarm);
    ReadText(*fields, MetricsAddressField, decoded.settings.metricsAddress);
    // Copies the remaining views into owned strings, since unread outlives tail.
    for (const auto& [id, value] : *fields) decoded.unread.fields.emplace(id, value);
    return decoded;
}

}  // namespace vigil::SettingsBlock
