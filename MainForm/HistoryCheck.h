#pragma once

#include <string_view>

namespace vigil {

// Whether the history already names the address: as a whole word, bounded
// by the text's ends or by characters that no host name or address holds
// (a word runs on through letters, digits, UTF-8 characters and . - _ : % [ ]).
// An empty address is never named.
bool HistoryNames(std::string_view history, std::string_view address);

}  // namespace vigil
