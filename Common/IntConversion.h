#pragma once

#include <cstdint>
#include <string_view>

namespace vigil {

// Converts a settings or table text to an integer: leading blanks, then an
// optional sign and decimal digits, or "$" and one to eight hex digits taken
// as a 32-bit pattern; nothing may follow. Throws Error
// "'<text>' is not a valid integer value" otherwise.
std::int32_t StrToInt(std::string_view text);

}  // namespace vigil
