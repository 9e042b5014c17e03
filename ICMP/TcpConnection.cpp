#include "ICMP/TcpConnection.h"

#include "ICMP/EchoFamily.h"

#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil {
namespace {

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

TcpConnection::Answer Refusal(int fd, int error, const EchoFamily& family)
{
    if (error == ECONNREFUSED && !IcmpErrorQueued(fd, family)) return TcpConnection::Answer::Reset;
    return TcpConnection::Answer::None;
}

}  // namespace

TcpConnection::TcpConnection(const IpAddress& host, std::uint16_t port) : family_(host.family)
{
    const EchoFamily& family = EchoFamilyOf(host.family);
    fd_ = ::socket(family.domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || !Prepare(fd_, family)) return;
    const SocketAddress to = ToSocketAddress(host, port);
    sent_ = std::chrono::steady_clock::now();
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), family.addressSize) == 0)
        started_ = Answer::Established;
    else
        started_ = errno == EINPROGRESS ? Answer::Pending : Refusal(fd_, errno, family);
}

TcpConnection::~TcpConnection()
{
    if (fd_ >= 0) ::close(fd_);
}

TcpConnection::Answer TcpConnection::Finished() const
{
    if (started_ != Answer::Pending) return started_;
    const EchoFamily& family = EchoFamilyOf(family_);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Answer::None;
    return error == 0 ? Answer::Established : Refusal(fd_, error, family);
}

}  // namespace vigil
