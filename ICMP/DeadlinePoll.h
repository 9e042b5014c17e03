#pragma once

#include <chrono>
#include <poll.h>
#include <span>

namespace vigil {

// Polls descriptors until one is ready or the deadline has passed: more
// than 0 when one is ready, 0 at the deadline, less than 0 on a failure.
// Signals and the kernel's slack never stretch the wait past the deadline.
int PollUntil(std::span<pollfd> descriptors, std::chrono::steady_clock::time_point deadline);

// Waits until fd is ready for events (POLLIN, POLLOUT) or the deadline has
// passed: true when ready, false at the deadline or on an error of the wait.
inline bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    pollfd descriptor{fd, events, 0};
    return PollUntil({&descriptor, 1}, deadline) > 0;
}

}  // namespace vigil
