#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vigil {

// The settings that came after the 27-byte record; the file keeps them in a
// block behind it.
struct ExtraSettings {
    bool probeAllHosts = false;
    // The command run at each change of a host's state; empty for none.
    std::string runOnAlarm;
    // Every result is kept in Vigil.db.
    bool keepResults = false;
    // Where the metrics are served ("127.0.0.1:9100"); empty for nowhere.
    std::string metricsAddress;

    bool operator==(const ExtraSettings&) const = default;
};

// What a block held that this program does not read, written back as it was
// read, so that a newer program's settings outlive a save by this one.
struct UnreadSettings {
    // Fields of ids this program does not know: id and value bytes.
    std::map<std::uint16_t, std::string> fields;
    // A sound block of a higher version, whole; none of its settings is read.
    std::string newerBlock;

    bool operator==(const UnreadSettings&) const = default;
};

// The block that follows the settings record and fills the rest of the
// file. A reader of the record alone ignores it. Numbers are little-endian:
//   "VIGILCFG" (8 bytes), version byte 1, field count (u16),
//   per field: id (u16), length (u16), the value bytes,
//   CRC-32 of everything before it, from the "V" on (u32).
// A flag's value is one byte, 1 or 0 (read: non-zero is on); a text's value
// is its UTF-8 bytes, at most 65535, cut before a whole character. Fields
// go in the order of their ids. A reader keeps fields whose id it does not
// know for the writer, so a new setting needs only a new id; the version
// changes only with the layout itself.
namespace SettingsBlock {

constexpr std::string_view Magic = "VIGILCFG";
constexpr std::uint8_t Version = 1;

// Field ids; a number once given is never reused.
enum FieldId : std::uint16_t {
    ProbeAllHostsField = 1,  // flag
    RunOnAlarmField = 2,     // text
    KeepResultsField = 3,    // flag
    MetricsAddressField = 4, // text
};

// Every field that differs from its default and the unread ones, or nothing
// at all when there are none, so that a file of defaults holds the record
// alone. A newer block is written as it was read, whatever the settings.
std::string Encode(const ExtraSettings& settings, const UnreadSettings& unread = {});

struct Decoded {
    ExtraSettings settings;
    // The magic stood there, but the block was cut, too long or did not
    // match its CRC, or a known field had the wrong length: the defaults.
    bool damaged = false;
    UnreadSettings unread;
};

// Bytes behind the record. Without the magic they are no block and are
// ignored: the defaults, not damaged. A sound block of a higher version is
// one this program cannot read: the defaults, not damaged either, the block
// kept in unread.newerBlock.
Decoded Decode(std::string_view tail);

}  // namespace SettingsBlock
}  // namespace vigil
