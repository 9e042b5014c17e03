#pragma once

#include <string_view>

namespace vigil {

class MonitorTable;

// Squeezes out the rows without an address, keeping the hosts' order;
// every text is cut to 50 characters on the way.
void PackStringGrid(MonitorTable& table);

// Orders the run of hosts from row 1 by response time, failures and the
// slowest first. Leaves PingRow and the current cell alone.
void SortStringGrid(MonitorTable& table);

// The sort's order of response-time texts: true when a stands above b.
bool RespondsSlower(std::string_view a, std::string_view b);

}  // namespace vigil
