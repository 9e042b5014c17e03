#pragma once

namespace vigil {

class MonitorTable;

// Squeezes out the rows without an address, keeping the hosts' order;
// every text is cut to at most 50 bytes on the way, never inside a UTF-8
// character.
void PackStringGrid(MonitorTable& table);

// Orders the run of hosts from row 1 by response time, failures and the
// slowest first. Leaves PingRow and the current cell alone.
void SortStringGrid(MonitorTable& table);

}  // namespace vigil
