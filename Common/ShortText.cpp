/*
 * Writes and reads a length-prefixed text field in a fixed byte span. Put cuts the text through
 * Utf8::CutLength so that only whole UTF-8 characters are stored, and Get trusts the length byte
 * only up to the capacity.
 */
#include "Common/ShortText.h"

#include "Common/Utf8Text.h"

#include <algorithm>

namespace vigil::ShortText {

void Put(std::span<char> field, std::string_view text)
{
    const std::size_t capacity = field.size() - 1;
    const std::size_t length = Utf8::CutLength(text, capacity);
    std::fill(field.begin(), field.end(), '\0');
    field[0] = static_cast<char>(length);
    std::copy_n(text.begin(), length, field.begin() + 1);
}

std::string Get(std::span<const char> field)
{
    const std::size_t capacity = field.size() - 1;
    // The byte is read as unsigned, so 0xFF gives 255, which a 5-byte capacity then limits to 5.
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(field[0]), capacity);
    return std::string(field.data() + 1, length);
}

}  // namespace vigil::ShortText
