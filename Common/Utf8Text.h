#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vigil {

// The program's texts are UTF-8 bytes. Files written elsewhere may hold
// Windows-1252 instead; these helpers tell the two apart and cut texts to
// a byte count without splitting a character.
namespace Utf8 {

bool IsValid(std::string_view bytes);

// Bytes read from a file: valid UTF-8 stays as it is, anything else is
// read as Windows-1252 (0xE9 "é", 0x80 "€").
std::string FromFile(std::string_view bytes);
std::string FromWindows1252(std::string_view bytes);

void Append(std::string& out, char32_t codePoint);

// How many bytes of text fit into size bytes when a character is either
// kept whole or left out: size itself, or less when size would end inside
// a character.
std::size_t CutLength(std::string_view text, std::size_t size);

}  // namespace Utf8
}  // namespace vigil
