#pragma once

#include <chrono>
#include <poll.h>
#include <span>

namespace vigil {

// Polls descriptors until one is ready or the deadline has passed: more
// than 0 when one is ready, 0 at the deadline, less than 0 on a failure.
// Signals and the kernel's slack never stretch the wait past the deadline.
int PollUntil(std::span<pollfd> descriptors, std::chrono::steady_clock::time_point deadline);

}  // namespace vigil
