/*
 * Checks, converts and cuts UTF-8 text. CharacterLength decodes one character strictly, and
 * IsValid walks a text with it. FromFile keeps valid text as it is and otherwise rebuilds it from
 * Windows-1252 through Append. CutLength steps back from a byte limit to a character boundary.
 */
#include "Common/Utf8Text.h"

#include <array>

namespace vigil::Utf8 {
namespace {

bool IsContinuation(unsigned char byte)
{
    // Continuation bytes have the form 10xxxxxx.
    return (byte & 0xC0) == 0x80;
}

// The bytes 0x80 to 0x9F of Windows-1252; the five it leaves undefined
// stand for the control characters of the same number.
constexpr std::array<char16_t, 32> High1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the well-formed character at the start of bytes, 0 if none.
std::size_t CharacterLength(std::string_view bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return 1;
    std::size_t length;
    char32_t value;
    // Leads 0xC0 and 0xC1 fall to the last branch, as do 0xF5 and above, since they could only
    // begin overlong or out-of-range characters.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07; }
    else return 0;
    // The caller passes a non-empty text; a character cut short by the end of the text counts as
    // malformed.
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!IsContinuation(byte)) return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong, out-of-range and surrogate forms are rejected: E0 80 80 decodes to 0, below 0x800;
    // ED A0 80 gives 0xD800; F4 90 80 80 gives 0x110000.
    if (value < Least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

bool IsValid(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t length = CharacterLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Example: 0x20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string FromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0xA0 to 0xFF keep their value as code points, so 0xE9 becomes C3 A9.
        Append(out, byte >= 0x80 && byte <= 0x9F ? High1252[byte - 0x80] : byte);
    }
    return out;
}

std::string FromFile(std::string_view bytes)
{
    // The whole text is judged at once: a single malformed byte makes every byte be read as
    // Windows-1252.
    return IsValid(bytes) ? std::string(bytes) : FromWindows1252(bytes);
}

std::size_t CutLength(std::string_view text, std::size_t size)
{
    if (text.size() <= size) return text.size();
    // A character is at most 4 bytes: step back over at most 3 continuations.
    std::size_t length = size;
    // Example: "aé" (61 C3 A9) cut to 2 bytes: text[2] is a continuation, so length steps back to
    // 1, where C3 is not a continuation, and 1 is returned.
    while (length > 0 && size - length < 3 && IsContinuation(static_cast<unsigned char>(text[length])))
        --length;
    // If the steps end still on a continuation, after three of them or at the start, there is no
    // character boundary to keep, and size is returned.
    return IsContinuation(static_cast<unsigned char>(text[length])) ? size : length;
}

}  // namespace vigil::Utf8
