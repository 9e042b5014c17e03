// The test network's hosts answer connection requests as
// tests/net/README.md says: accepted, reset, refused by port unreachable,
// dropped, or late.
#include "TestNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil::test {
namespace {

using test::PrintTo;

enum class Outcome { Accepted, Reset, PortUnreachable, NoAnswer };

// The names are picked by the enumerator's value, so their order must match the order of the enum.
std::ostream& operator<<(std::ostream& out, Outcome outcome)
{
    const char* names[] = {"accepted", "reset", "port unreachable", "no answer"};
    return out << names[static_cast<int>(outcome)];
}

// The result of one Connect; the outcome and timing fields are filled only when poll reported the
// socket ready, otherwise NoAnswer and zeros remain.
struct Attempt {
    Outcome outcome = Outcome::NoAnswer;
    long long elapsedMs = 0;
    long resentSyns = 0;        // SYNs sent again before the answer
    bool closedByPeer = false;  // for an accepted connection
};

// WaitMs is also the poll timeout for the peer's close and the send timeout of the blocking
// connect in RefusalTest.
constexpr int WaitMs = 1500;  // past the first resend of an unanswered SYN

// The segments that TCP of this network namespace has sent again, of
// every socket (a failed blocking connect() clears the socket's own count).
long ResentSegments()
{
    // /proc/net/snmp holds two "Tcp: " lines: the first names the fields, the second gives their
    // values in the same order.
    std::istringstream table(ReadFile("/proc/net/snmp"));
    std::vector<std::string> names;
    for (std::string line; std::getline(table, line);) {
        if (!line.starts_with("Tcp: ")) continue;
        std::istringstream fields(line.substr(5));
        std::vector<std::string> values(std::istream_iterator<std::string>(fields), {});
        // The first Tcp line only records the names; the value is then found by position, so if
        // RetransSegs is the twelfth name, the twelfth value is returned.
        if (names.empty()) {
            names = values;
            continue;
        }
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            if (names[i] == "RetransSegs") return std::stol(values[i]);
    }
    // Reached when no Tcp value line follows the names or no field is called RetransSegs.
    throw std::runtime_error("no RetransSegs in /proc/net/snmp");
}

// A colon in the text marks an IPv6 address; size is set to the length of the family's own struct,
// which connect() needs along with the address.
sockaddr_storage SocketAddress(const std::string& address, int port, socklen_t& size)
{
    // Zeroed so that the fields left unset, such as the IPv6 flow info and scope id, are zero.
    sockaddr_storage to{};
    if (address.find(':') != std::string::npos) {
        auto* to6 = reinterpret_cast<sockaddr_in6*>(&to);
        to6->sin6_family = AF_INET6;
        to6->sin6_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET6, address.c_str(), &to6->sin6_addr);
        size = sizeof *to6;
    } else {
        auto* to4 = reinterpret_cast<sockaddr_in*>(&to);
        to4->sin_family = AF_INET;
        to4->sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &to4->sin_addr);
        size = sizeof *to4;
    }
    return to;
}

// Whether the socket's error queue holds an ICMP port unreachable.
bool PortUnreachableQueued(int fd)
{
    char data[512];
    alignas(cmsghdr) char control[512];
    iovec part{data, sizeof data};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_DONTWAIT makes an empty error queue fail at once instead of blocking, which counts as no
    // port unreachable; the queue holds ICMP errors only because Connect enabled IP_RECVERR or
    // IPV6_RECVERR.
    if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
        sock_extended_err error;
        // Copied out with memcpy because the control message data need not be aligned for
        // sock_extended_err.
        std::memcpy(&error, CMSG_DATA(item), sizeof error);
        // IPv4 destination unreachable with the port code.
        if (error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == ICMP_DEST_UNREACH &&
            error.ee_code == ICMP_PORT_UNREACH)
            return true;
        // The IPv6 form of the same error; both are checked so one function serves sockets of
        // either family.
        if (error.ee_origin == SO_EE_ORIGIN_ICMP6 && error.ee_type == ICMP6_DST_UNREACH &&
            error.ee_code == ICMP6_DST_UNREACH_NOPORT)
            return true;
    }
    // Any other queued error, such as an ICMP host unreachable, gives false, and Connect then
    // reports a reset.
    return false;
}

// True only when, within WaitMs, the socket turns readable and read() returns 0, the end of stream
// that the peer's close produces; a data byte, an error or a timeout gives false.
bool PeerCloses(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    char byte;
    return poll(&wait, 1, WaitMs) == 1 && read(fd, &byte, 1) == 0;
}

// A non-blocking connect, its errors reported in full (IP_RECVERR).
Attempt Connect(const std::string& address, int port)
{
    socklen_t size = 0;
    const sockaddr_storage to = SocketAddress(address, port, size);
    // Non-blocking, so connect() returns at once and poll alone bounds the wait to WaitMs.
    const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Without RECVERR the socket would keep only ECONNREFUSED, which an RST and an ICMP port
    // unreachable both produce; the queued error is what tells them apart.
    if (to.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    else setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    Attempt attempt;
    // Read before connect() so that the difference afterwards counts the resends during this
    // attempt; the counter covers the whole namespace, so other TCP traffic would be counted too.
    const long resentBefore = ResentSegments();
    const auto start = Stopwatch::now();
    // The return value is not checked; a non-blocking connect normally reports that it is in
    // progress, and the outcome is read from SO_ERROR after poll.
    connect(fd, reinterpret_cast<const sockaddr*>(&to), size);
    pollfd wait{fd, POLLOUT, 0};
    // POLLOUT fires when the handshake completes or fails; a timeout skips the whole block and
    // leaves the attempt at NoAnswer with zero fields.
    if (poll(&wait, 1, WaitMs) == 1) {
        attempt.elapsedMs = MillisecondsSince(start);
        int error = 0;
        socklen_t errorSize = sizeof error;
        // SO_ERROR yields the pending error of the connect, 0 on success.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorSize);
        attempt.resentSyns = ResentSegments() - resentBefore;
        // Errors other than 0 and ECONNREFUSED leave the outcome at NoAnswer.
        if (error == 0) attempt.outcome = Outcome::Accepted;
        else if (error == ECONNREFUSED)
            attempt.outcome = PortUnreachableQueued(fd) ? Outcome::PortUnreachable : Outcome::Reset;
        // Only an accepted connection is waited on for the peer to close.
        if (error == 0) attempt.closedByPeer = PeerCloses(fd);
    }
    close(fd);
    return attempt;
}

struct ConnectCase {
    const char* name;
    const char* address;
    int port;
    Outcome outcome;
    // The least time in milliseconds the answer may take; 0 sets no lower bound.
    int atLeastMs;
};

class TcpHostTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(TcpHostTest, ConnectionRequestIsAnsweredAsDocumented)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    const ConnectCase& c = GetParam();
    const Attempt attempt = Connect(c.address, c.port);
    ASSERT_EQ(attempt.outcome, c.outcome);
    // A timed-out attempt has no elapsed time or resend count to check.
    if (c.outcome == Outcome::NoAnswer) return;
    EXPECT_EQ(attempt.resentSyns, 0) << "the answer came only to a resent SYN";
    EXPECT_GE(attempt.elapsedMs, c.atLeastMs);
    if (c.outcome == Outcome::Accepted) {
        EXPECT_TRUE(attempt.closedByPeer);
    }
}

using host::ClosedPort;
using host::ListeningPort;
// Five milliseconds below the delayed host's round trip, so an answer measured just short of that
// round trip still passes.
const int DelayedMs = host::DelayedRoundTripMs - 5;

// Each case's name becomes the test's suffix through the lambda; the silent host is expected to
// reset a connection to its listening port rather than stay quiet.
INSTANTIATE_TEST_SUITE_P(
    Hosts, TcpHostTest,
    ::testing::Values(ConnectCase{"Listening", host::Answer, ListeningPort, Outcome::Accepted, 0},
                      ConnectCase{"Listening6", host::Answer6, ListeningPort, Outcome::Accepted, 0},
                      ConnectCase{"ClosedPort", host::Answer, ClosedPort, Outcome::Reset, 0},
                      ConnectCase{"ClosedPort6", host::Answer6, ClosedPort, Outcome::Reset, 0},
                      ConnectCase{"SilentHostResets", host::Silent, ListeningPort, Outcome::Reset, 0},
                      ConnectCase{"Dropped", host::TcpDrop, ListeningPort, Outcome::NoAnswer, 0},
                      ConnectCase{"Dropped6", host::TcpDrop6, ListeningPort, Outcome::NoAnswer, 0},
                      ConnectCase{"Refused", host::TcpReject, ListeningPort, Outcome::PortUnreachable, 0},
                      ConnectCase{"Refused6", host::TcpReject6, ListeningPort, Outcome::PortUnreachable, 0},
                      ConnectCase{"Delayed", host::Delayed, ListeningPort, Outcome::Accepted, DelayedMs},
                      ConnectCase{"Delayed6", host::Delayed6, ListeningPort, Outcome::Accepted, DelayedMs}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the address of a host that rejects TCP.
class RefusalTest : public ::testing::TestWithParam<const char*> {};

// The port unreachable must come after connect() has let go of the
// socket, as on a real network; within the call it counts only as a soft
// error, and the refusal waits for the SYN's resend.
TEST_P(RefusalTest, PortUnreachableEndsABlockingConnectAtTheFirstSyn)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    socklen_t size = 0;
    const sockaddr_storage to = SocketAddress(GetParam(), ListeningPort, size);
    const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // WaitMs split into seconds and microseconds: 1500 gives {1, 500000}, the limit of the
    // blocking connect.
    const timeval limit{WaitMs / 1000, WaitMs % 1000 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const long resentBefore = ResentSegments();
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&to), size);
    // errno is saved at once, before ResentSegments' file reading and close() can overwrite it.
    const int error = errno;
    const long resent = ResentSegments() - resentBefore;
    close(fd);
    ASSERT_EQ(result, -1);
    EXPECT_EQ(error, ECONNREFUSED) << std::strerror(error);
    EXPECT_EQ(resent, 0) << "refused only at the resent SYN";
}

// The names follow the order of Values: index 0 is the IPv4 host, index 1 the IPv6 host.
INSTANTIATE_TEST_SUITE_P(Hosts, RefusalTest, ::testing::Values(host::TcpReject, host::TcpReject6),
                         [](const auto& info) { return std::string(info.index ? "IPv6" : "IPv4"); });

// A monitor asks again and again: every request gets its refusal, past
// the burst that the kernel's ICMP rate limit would let through.
TEST_P(RefusalTest, EveryRequestOfAQuickSeriesIsRefusedAtOnce)
{
    VIGIL_REQUIRE_TEST_NETWORK();
    // Ten attempts back to back; ASSERT stops at the first failing request, and the message names
    // its index.
    for (int i = 0; i < 10; ++i) {
        const Attempt attempt = Connect(GetParam(), ListeningPort);
        ASSERT_EQ(attempt.outcome, Outcome::PortUnreachable) << "request " << i;
        ASSERT_EQ(attempt.resentSyns, 0) << "request " << i;
    }
}

}  // namespace
}  // namespace vigil::test
