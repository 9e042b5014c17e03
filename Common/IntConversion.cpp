/*
 * Parses an integer text: StrToInt skips leading spaces, then hands a "$"-prefixed rest to
 * ParseHex and anything else to ParseDecimal, throwing Error when either gives nothing.
 */
#include "Common/IntConversion.h"

#include "Common/Errors.h"

#include <optional>
#include <string>

namespace vigil {
namespace {

std::optional<int> HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<std::int32_t> ParseHex(std::string_view digits)
{
    // At most eight digits fit in 32 bits; the pattern is taken as signed, so $FFFFFFFF gives -1.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        auto d = HexDigit(c);
        if (!d) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(*d);
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative limit is one larger, so "-2147483648" parses and "2147483648" fails.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value within int64 long before it could overflow.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::int32_t StrToInt(std::string_view text)
{
    std::string_view rest = text;
    // Only spaces are skipped; tabs and trailing blanks make the text invalid.
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    auto value = !rest.empty() && rest.front() == '$' ? ParseHex(rest.substr(1)) : ParseDecimal(rest);
    if (!value)
        throw Error("'" + std::string(text) + "' is not a valid integer value");
    return *value;
}

}  // namespace vigil
