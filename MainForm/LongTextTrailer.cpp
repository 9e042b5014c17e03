#include "MainForm/LongTextTrailer.h"

#include "Common/Utf8Text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vigil {
namespace {

constexpr std::string_view Magic = "VIGILTXT";
constexpr std::uint8_t Version = 1;
constexpr std::size_t MaxEntries = 0xFFFF;
constexpr std::size_t MaxText = 0xFFFF;

void PutNumber(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads little-endian numbers and byte runs, never past the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint32_t> Number(int size)
    {
        auto raw = Bytes(static_cast<std::size_t>(size));
        if (!raw) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<std::uint8_t>((*raw)[static_cast<std::size_t>(i)]);
        return value;
    }

    std::optional<std::string_view> Bytes(std::size_t size)
    {
        if (bytes_.size() - pos_ < size) return std::nullopt;
        auto run = bytes_.substr(pos_, size);
        pos_ += size;
        return run;
    }

    std::size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

std::optional<std::vector<LongText>> ParseEntries(Reader& in)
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

std::string EncodeTrailer(const std::vector<LongText>& texts)
{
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
    Reader in(tail);
    auto texts = ParseEntries(in);
    const std::size_t covered = in.Position();
    auto crc = in.Number(4);
    if (!texts || !crc || !in.AtEnd() || *crc != Crc32(tail.substr(0, covered)))
        return {};
    return *texts;
}

}  // namespace vigil
