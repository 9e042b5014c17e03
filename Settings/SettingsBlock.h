#pragma once

#include <cstdint>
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

    bool operator==(const ExtraSettings&) const = default;
};

// The block that follows the settings record and fills the rest of the
// file. A reader of the record alone ignores it. Numbers are little-endian:
//   "VIGILCFG" (8 bytes), version byte 1, field count (u16),
//   per field: id (u16), length (u16), the value bytes,
//   CRC-32 of everything before it, from the "V" on (u32).
// A flag's value is one byte, 1 or 0 (read: non-zero is on); a text's value
// is its UTF-8 bytes, at most 65535, cut before a whole character. A reader
// skips fields whose id it does not know, so a new setting needs only a new
// id; the version changes only with the layout itself.
namespace SettingsBlock {

constexpr std::string_view Magic = "VIGILCFG";
constexpr std::uint8_t Version = 1;

// Field ids; a number once given is never reused.
enum FieldId : std::uint16_t {
    ProbeAllHostsField = 1,  // flag
    RunOnAlarmField = 2,     // text
    KeepResultsField = 3,    // flag
};

// Every field that differs from its default, or nothing at all when every
// setting is at its default, so that such a file holds the record alone.
std::string Encode(const ExtraSettings& settings);

struct Decoded {
    ExtraSettings settings;
    // The magic stood there, but the block was cut, too long or did not
    // match its CRC, or a known field had the wrong length: the defaults.
    bool damaged = false;
};

// Bytes behind the record. Without the magic they are no block and are
// ignored: the defaults, not damaged. A sound block of another version is
// one this program cannot read: the defaults, not damaged either.
Decoded Decode(std::string_view tail);

}  // namespace SettingsBlock
}  // namespace vigil
