#include "ICMP/DeadlinePoll.h"

#include <algorithm>
#include <cerrno>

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

// The time left is recomputed from the one deadline after every wake-up.
int PollUntil(std::span<pollfd> descriptors, steady_clock::time_point deadline)
{
    for (;;) {
        const steady_clock::duration left = deadline - steady_clock::now();
        if (left <= steady_clock::duration::zero()) return 0;
        const timespec wait = ToTimespec(std::min<steady_clock::duration>(left, LongestWait));
        const int ready = ::ppoll(descriptors.data(), descriptors.size(), &wait, nullptr);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return ready;
    }
}

}  // namespace vigil
