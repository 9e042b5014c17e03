/*
 * Writes and reads the trailer that holds cell texts too long for the host list file's fields.
 * Encoding caps the entry count and each text at 65535 and appends a CRC-32 of all earlier bytes;
 * decoding accepts a trailer only when the magic, version, every entry, the CRC and the exact end
 * all check, and otherwise returns no entries.
 */
#include "MainForm/LongTextTrailer.h"

#include "Common/ByteFields.h"
#include "Common/Utf8Text.h"

#include <algorithm>
#include <cstdint>

namespace vigil {
namespace {

constexpr std::string_view Magic = "VIGILTXT";
constexpr std::uint8_t Version = 1;
constexpr std::size_t MaxEntries = 0xFFFF;
constexpr std::size_t MaxText = 0xFFFF;

std::optional<std::vector<LongText>> ParseEntries(ByteReader& in)
{
    auto magic = in.Bytes(Magic.size());
    auto version = in.Number(1);
    auto count = in.Number(2);
    if (!magic || *magic != Magic || !version || *version != Version || !count) return std::nullopt;
    std::vector<LongText> texts;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto row = in.Number(2);
        auto col = in.Number(1);
        auto length = in.Number(2);
        if (!row || !col || !length) return std::nullopt;
        auto text = in.Bytes(*length);
        if (!text) return std::nullopt;
        texts.push_back({static_cast<int>(*row), static_cast<int>(*col), std::string(*text)});
    }
    return texts;
}

}  // namespace

std::string EncodeTrailer(const std::vector<LongText>& texts)
{
    // Entries past 65535 are dropped, since the count must fit in two bytes.
    const std::size_t count = std::min(texts.size(), MaxEntries);
    std::string out(Magic);
    PutNumber(out, Version, 1);
    PutNumber(out, static_cast<std::uint32_t>(count), 2);
    for (std::size_t i = 0; i < count; ++i) {
        const LongText& t = texts[i];
        const std::size_t length = Utf8::CutLength(t.text, MaxText);
        PutNumber(out, static_cast<std::uint32_t>(t.row), 2);
        PutNumber(out, static_cast<std::uint32_t>(t.col), 1);
        PutNumber(out, static_cast<std::uint32_t>(length), 2);
        out.append(t.text, 0, length);
    }
    PutNumber(out, Crc32(out), 4);
    return out;
}

std::vector<LongText> DecodeTrailer(std::string_view tail)
{
    ByteReader in(tail);
    auto texts = ParseEntries(in);
    // The CRC covers the bytes up to where parsing stopped, the position just before the CRC
    // field.
    const std::size_t covered = in.Position();
    auto crc = in.Number(4);
    if (!texts || !crc || !in.AtEnd() || *crc != Crc32(tail.substr(0, covered)))
        return {};
    return *texts;
}

}  // namespace vigil
