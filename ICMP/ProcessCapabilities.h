#pragma once

namespace vigil {

// Makes cap_net_raw effective when the program's file grants it only as
// permitted (setcap cap_net_raw+p), so that a raw socket can be opened.
void RaiseNetRawIfPermitted();

// Gives up every capability that the program's file granted to a user
// other than root. Root's own privileges are left alone. Throws Error.
void DropFileCapabilities();

}  // namespace vigil
