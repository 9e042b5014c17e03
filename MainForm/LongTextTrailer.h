#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vigil {

// A cell text that did not fit its field in the host list file.
struct LongText {
    int row;
    int col;
    std::string text;
};

// The trailer that follows the 500 records:
//   "VIGILTXT", version byte 1, entry count (u16),
//   per entry: row (u16), column (u8), length (u16), the text bytes,
//   CRC-32 of everything before it (u32). Numbers are little-endian.
// A text is kept up to 65535 bytes, cut before a whole UTF-8 character.
std::string EncodeTrailer(const std::vector<LongText>& texts);

// The entries of a valid trailer that fills tail exactly; nothing otherwise.
std::vector<LongText> DecodeTrailer(std::string_view tail);

}  // namespace vigil
