#pragma once

#include <ctime>
#include <string>

namespace vigil {

// The local date and time as the user's locale writes them: its date
// representation, one blank, its time representation, as UTF-8 whatever
// the locale's character set.
std::string DateTimeText(std::time_t when);
std::string NowText();

// The local time of a moment in the user's LC_TIME by a wcsftime format,
// as UTF-8.
std::string LocalTimeText(std::time_t when, const wchar_t* format);

// The same in the LC_TIME of the named locale; empty when there is none.
std::string DateTimeText(std::time_t when, const char* localeName);

}  // namespace vigil
