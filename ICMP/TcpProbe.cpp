#include "ICMP/TcpProbe.h"

#include "ICMP/DeadlinePoll.h"
#include "ICMP/EchoFamily.h"
#include "ICMP/Resolver.h"
#include "ICMP/RoundTripTime.h"

#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;

enum class Answer { Established, Reset, None };

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

SocketAddress ToSocketAddress(const IpAddress& host, std::uint16_t port)
{
    SocketAddress to{};
    if (host.family == IpFamily::V4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = host.V4Address();
        return to;
    }
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(port);
    std::memcpy(to.sin6_addr.s6_addr, host.bytes.data(), 16);
    to.sin6_scope_id = host.scope;
    return to;
}

// Errors in full (IP_RECVERR), so that an ICMP error to the request shows
// in the error queue; and a reset at close instead of a closing handshake.
bool Prepare(int fd, const EchoFamily& family)
{
    const int on = 1;
    const linger reset{1, 0};
    return ::setsockopt(fd, family.ipLevel, family.errorQueueOption, &on, sizeof on) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) == 0;
}

// The kernel refuses a connection with ECONNREFUSED both for a reset and
// for an ICMP port unreachable; only the latter leaves an ICMP error in the
// error queue.
bool IcmpErrorQueued(int fd, const EchoFamily& family)
{
    alignas(cmsghdr) std::uint8_t control[256];
    std::uint8_t quoted[64];
    iovec data{quoted, sizeof quoted};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    if (::recvmsg(fd, &header, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
    const cmsghdr* item = FindControl(header, family.ipLevel, family.errorQueueOption);
    if (!item) return false;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(item), sizeof error);
    return error.ee_origin == family.errorOrigin;
}

Answer Refusal(int fd, int error, const EchoFamily& family)
{
    if (error == ECONNREFUSED && !IcmpErrorQueued(fd, family)) return Answer::Reset;
    return Answer::None;
}

// The answer to a connection request in progress, and when it came.
Answer AwaitConnection(int fd, const EchoFamily& family, Clock::time_point deadline, Clock::time_point& answered)
{
    if (!WaitReady(fd, POLLOUT, deadline)) return Answer::None;
    answered = Clock::now();
    if (answered > deadline) return Answer::None;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Answer::None;
    return error == 0 ? Answer::Established : Refusal(fd, error, family);
}

struct Attempt {
    Answer answer = Answer::None;
    Clock::duration elapsed{};
};

Attempt Connect(const IpAddress& host, std::uint16_t port, std::chrono::milliseconds timeOut)
{
    const EchoFamily& family = EchoFamilyOf(host.family);
    const Socket socket(::socket(family.domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0 || !Prepare(socket.fd(), family)) return {};
    const SocketAddress to = ToSocketAddress(host, port);
    const Clock::time_point sent = Clock::now();
    Clock::time_point answered = sent;
    Answer answer = Answer::Established;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&to), family.addressSize) != 0)
        answer = errno == EINPROGRESS ? AwaitConnection(socket.fd(), family, sent + timeOut, answered)
                                      : Refusal(socket.fd(), errno, family);
    else
        answered = Clock::now();
    return {answer, answered - sent};
}

}  // namespace

EchoOutcome ProbeTcp(const TcpTarget& target, std::chrono::milliseconds timeOut, std::atomic<bool>& lookingUp)
{
    const std::string written = TcpTargetText(target.host, target.port);
    const auto found = ResolveProbeHost(target.host, lookingUp);
    if (!found) return {false, 0, written, EchoStatus::HostNotResolved};
    const Attempt attempt = Connect(found->address, target.port, timeOut);
    switch (attempt.answer) {
    case Answer::Established: {
        const bool named = found->officialName != NameUnavailable;
        return {true, WholeMilliseconds(attempt.elapsed),
                named ? TcpTargetText(found->officialName, target.port) : NameUnavailable, EchoStatus::None};
    }
    case Answer::Reset: return {false, 0, written, EchoStatus::ConnectionRefused};
    case Answer::None: break;
    }
    return {false, 0, written, EchoStatus::NoEchoReply};
}

}  // namespace vigil
