#pragma once

#include <string>

namespace vigil {

// The program's help text, shown as the about box's hint: 18 lines, each
// ended by a lone carriage return, no line feed.
std::string HelpText();

}  // namespace vigil
