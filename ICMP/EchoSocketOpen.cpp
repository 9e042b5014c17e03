// Opening and closing the echo service's socket.
#include "ICMP/EchoSocket.h"

#include "ICMP/ProcessCapabilities.h"
#include "ICMP/RawSocketFilter.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vigil {
namespace {

constexpr int RawReceiveBufferBytes = 256 * 1024;
constexpr std::size_t LargestPacket = 65536;

bool SetOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

int Domain(IpFamily family)
{
    return family == IpFamily::V6 ? AF_INET6 : AF_INET;
}

int Protocol(IpFamily family)
{
    return family == IpFamily::V6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
}

// Closes fd and keeps errno, so the caller can tell why opening failed.
int Abandon(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// The kernel gives a ping socket its identifier when it is bound.
bool BindForIdentifier(int fd, IpFamily family, std::uint16_t& identifier)
{
    sockaddr_in6 local{};  // room for either family's address
    local.sin6_family = static_cast<sa_family_t>(Domain(family));
    socklen_t size = family == IpFamily::V6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return false;
    identifier = ntohs(local.sin6_port);  // the port stands at the same place in both
    return true;
}

// IPv6 sockets report the address each packet came to, which the ICMPv6
// checksum covers.
int OpenDatagramSocket(IpFamily family, std::uint16_t& identifier)
{
    const bool v6 = family == IpFamily::V6;
    const int fd = ::socket(Domain(family), SOCK_DGRAM | SOCK_CLOEXEC, Protocol(family));
    if (fd < 0) return -1;
    if (!BindForIdentifier(fd, family, identifier)) return Abandon(fd);
    const bool errors = v6 ? SetOption(fd, IPPROTO_IPV6, IPV6_RECVERR, 1) &&
                                 SetOption(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, 1)
                           : SetOption(fd, IPPROTO_IP, IP_RECVERR, 1);
    if (!errors) return Abandon(fd);
    return fd;
}

int OpenRawSocket(IpFamily family, std::uint16_t identifier)
{
    const bool v6 = family == IpFamily::V6;
    RaiseNetRawIfPermitted();
    const int fd = ::socket(Domain(family), SOCK_RAW | SOCK_CLOEXEC, Protocol(family));
    if (fd < 0) return -1;
    if (!SetOption(fd, SOL_SOCKET, SO_RCVBUF, RawReceiveBufferBytes) ||
        (v6 && !SetOption(fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, 1)) || !InstallRawSocketFilter(fd, family, identifier))
        return Abandon(fd);
    return fd;
}

std::string Reason(const char* socketName)
{
    return std::string(socketName) + ": " + std::strerror(errno);
}

}  // namespace

// Opening needs privileges that the caller gives up once every socket it
// wants is open (DropFileCapabilities).
EchoSocket::EchoSocket(EchoSocketChoice choice, IpFamily family) : family_(family), incoming_(LargestPacket)
{
    std::random_device random;
    identifier_ = static_cast<std::uint16_t>(random());
    sequence_ = static_cast<std::uint16_t>(random());
    request_.reserve(LargestPacket);

    std::string reasons;
    if (choice == EchoSocketChoice::DatagramFirst) {
        fd_ = OpenDatagramSocket(family, identifier_);
        if (fd_ < 0) reasons = Reason("ping socket") + ", ";
    }
    if (fd_ < 0) {
        kind_ = EchoSocketKind::Raw;
        fd_ = OpenRawSocket(family, identifier_);
    }
    if (fd_ < 0)
        throw EchoServiceUnavailable(reasons + Reason("raw socket") +
                                     ". Allow ping sockets with net.ipv4.ping_group_range, or give Vigil "
                                     "cap_net_raw as ping has.");
}

EchoSocket::~EchoSocket()
{
    ::close(fd_);
}

}  // namespace vigil
