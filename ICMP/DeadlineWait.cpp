#include "ICMP/DeadlineWait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace vigil {
namespace {

using namespace std::chrono;

// The kernel lets a poll overrun its time-out by 0.1 % of it (3 ms of
// 3 s); waits of at most this length keep the overrun below 0.1 ms.
constexpr milliseconds LongestWait(100);

timespec ToTimespec(steady_clock::duration left)
{
    const auto whole = duration_cast<seconds>(left);
    return {static_cast<time_t>(whole.count()), static_cast<long>(duration_cast<nanoseconds>(left - whole).count())};
}

}  // namespace

bool WaitReady(int fd, short events, steady_clock::time_point deadline)
{
    for (;;) {
        const steady_clock::duration left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return false;
        const timespec wait = ToTimespec(std::min<steady_clock::duration>(left, LongestWait));
        pollfd socket{fd, events, 0};
        const int ready = ::ppoll(&socket, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) return true;
    }
}

}  // namespace vigil
