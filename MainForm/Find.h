#pragma once

#include <optional>
#include <string_view>

namespace vigil {

class MonitorTable;

// The first data row whose address, location, description or comment
// contains text, byte for byte; an empty text matches nothing.
std::optional<int> FindHostRow(const MonitorTable& table, std::string_view text);

}  // namespace vigil
