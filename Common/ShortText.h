#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vigil {

// A record-file text field of capacity N: one length byte and N character
// bytes. The field spans N + 1 bytes.
namespace ShortText {

// Stores the text cut to the capacity, before a whole UTF-8 character,
// never inside one; the bytes after it are zeroed. The length counts bytes.
void Put(std::span<char> field, std::string_view text);

// Reads the text; a length byte above the capacity is taken as the capacity.
std::string Get(std::span<const char> field);

}  // namespace ShortText
}  // namespace vigil
