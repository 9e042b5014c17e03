#pragma once

#include <ctime>
#include <string>

namespace vigil {

// The local date and time as the user's locale writes them: its date
// representation, one blank, its time representation.
std::string DateTimeText(std::time_t when);
std::string NowText();

}  // namespace vigil
