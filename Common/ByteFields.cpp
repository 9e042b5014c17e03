/*
 * Writes and reads little-endian numbers and byte runs, with ByteReader moving a position through
 * a string_view it does not own, and computes CRC-32.
 */
#include "Common/ByteFields.h"

namespace vigil {

void PutNumber(std::string& out, std::uint32_t value, int bytes)
{
    // Low byte first: 0x0102 in two bytes appends 0x02 then 0x01.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::optional<std::uint32_t> ByteReader::Number(int size)
{
    auto raw = Bytes(static_cast<std::size_t>(size));
    if (!raw) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>((*raw)[static_cast<std::size_t>(i)]);
    return value;
}

std::optional<std::string_view> ByteReader::Bytes(std::size_t size)
{
    // Comparing against the bytes left avoids overflow in pos_ + size; on failure pos_ does not
    // move.
    if (bytes_.size() - pos_ < size) return std::nullopt;
    auto run = bytes_.substr(pos_, size);
    pos_ += size;
    return run;
}

std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace vigil
