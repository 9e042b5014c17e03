#pragma once

#include <chrono>

namespace vigil {

// Waits until fd is ready for events (POLLIN, POLLOUT) or the deadline on
// the steady clock has passed: true when ready, false at the deadline or
// on an error of the wait. Signals and the kernel's slack never stretch
// the wait: the time left is taken from the one deadline at every wake-up.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

}  // namespace vigil
