// A link that holds every packet for a while, for the private test
// network, whose kernel has no netem. It joins two network namespaces by a
// pair of TUN devices, one in the namespace it starts in and one in the
// namespace named on its command line, and passes each packet from one to
// the other after the delay. It prints "ready" once both devices exist.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Held {
    Clock::time_point due;
    std::vector<std::uint8_t> packet;
};

// One direction of the link: packets read from one device wait here for
// their time to be written to the other.
struct Direction {
    int from;
    int to;
    std::deque<Held> held;
};

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

// A TUN device of the current network namespace, carrying bare IP packets.
int OpenTun(const std::string& name)
{
    const int fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) Fail("delaylink: /dev/net/tun");
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &request) != 0) Fail("delaylink: TUNSETIFF");
    return fd;
}

void EnterNamespace(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) Fail("delaylink: setns");
    close(fd);
}

void ReadAll(Direction& direction, Clock::duration delay)
{
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t size = read(direction.from, buffer, sizeof buffer);
        if (size <= 0) return;
        direction.held.push_back({Clock::now() + delay, {buffer, buffer + size}});
    }
}

// Writes the packets whose time has come; a device that is down refuses
// them, and they are lost as on a cable without a peer.
void WriteDue(Direction& direction)
{
    while (!direction.held.empty() && direction.held.front().due <= Clock::now()) {
        const auto& packet = direction.held.front().packet;
        if (write(direction.to, packet.data(), packet.size()) < 0 && errno != EIO) std::perror("delaylink: write");
        direction.held.pop_front();
    }
}

int MillisecondsUntilNext(const Direction (&directions)[2])
{
    auto next = Clock::time_point::max();
    for (const Direction& direction : directions)
        if (!direction.held.empty()) next = std::min(next, direction.held.front().due);
    if (next == Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 5) {
        std::fprintf(stderr, "usage: delaylink MS OUR-DEVICE NETNS-FILE THEIR-DEVICE\n");
        return 2;
    }
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    const int ours = OpenTun(argv[2]);
    EnterNamespace(argv[3]);
    const int theirs = OpenTun(argv[4]);
    std::printf("ready\n");
    std::fflush(stdout);
    Direction directions[2] = {{ours, theirs, {}}, {theirs, ours, {}}};
    for (;;) {
        pollfd wait[] = {{ours, POLLIN, 0}, {theirs, POLLIN, 0}};
        if (poll(wait, 2, MillisecondsUntilNext(directions)) > 0)
            for (int i = 0; i < 2; ++i)
                if (wait[i].revents & POLLIN) ReadAll(directions[i], delay);
        for (Direction& direction : directions) WriteDue(direction);
    }
}
