#include "ICMP/TcpConnection.h"

#include "ICMP/EchoFamily.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil {
namespace {

// The family's own socket address (as an echo request's), with the port.
// An IPv4 address's port lies where an IPv6 address's does.
bool ToSocketAddress(const IpAddress& host, std::uint16_t port, const EchoFamily& family, SocketAddress& to)
{
    static_assert(offsetof(sockaddr_in, sin_port) == offsetof(sockaddr_in6, sin6_port));
    if (!family.ToSocketAddress(host, to)) return false;
    to.sin6_port = htons(port);
    return true;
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
    noDescriptor_ = fd_ < 0 && (errno == EMFILE || errno == ENFILE);
    SocketAddress to;
    if (fd_ < 0 || !Prepare(fd_, family) || !ToSocketAddress(host, port, family, to)) return;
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
