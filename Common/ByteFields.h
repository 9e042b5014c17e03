#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vigil {

// Little-endian numbers and byte runs of the blocks that follow the
// fixed records of the program's files.

void PutNumber(std::string& out, std::uint32_t value, int bytes);

// Reads numbers and byte runs in order, never past the end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> Number(int size);
    std::optional<std::string_view> Bytes(std::size_t size);

    std::size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// CRC-32 as zlib computes it (reflected, polynomial 0xEDB88320).
std::uint32_t Crc32(std::string_view bytes);

}  // namespace vigil
