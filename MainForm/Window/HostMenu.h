#pragma once

#include "ICMP/SweepPlan.h"

#include <vector>

class QMenu;

namespace vigil {

class HostMonitor;

// Fills the table's context menu with the commands that act on hosts, held
// by their keys as they stood when the menu opened (rows move while it is
// open): "&Pause" with its lengths, and "&Resume".
void FillHostMenu(QMenu& menu, HostMonitor& monitor, const std::vector<HostKey>& hosts);

}  // namespace vigil
