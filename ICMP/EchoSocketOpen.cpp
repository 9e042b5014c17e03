// Opening and closing the echo service's socket.
#include "ICMP/EchoSocket.h"

#include "ICMP/EchoFamily.h"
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

// Closes fd and keeps errno, so the caller can tell why opening failed.
int Abandon(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// The kernel gives a ping socket its identifier when it is bound.
bool BindForIdentifier(int fd, const EchoFamily& family, std::uint16_t& identifier)
{
    SocketAddress local{};
    local.sin6_family = static_cast<sa_family_t>(family.domain);
    socklen_t size = family.addressSize;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return false;
    identifier = ntohs(local.sin6_port);  // the port stands at the same place in both families
    return true;
}

// Where the checksum covers our own address, each packet has to report it.
bool ReportOwnAddress(int fd, const EchoFamily& family)
{
    return family.ownAddressOption == 0 || SetOption(fd, family.ipLevel, family.ownAddressOption, 1);
}

int OpenDatagramSocket(const EchoFamily& family, std::uint16_t& identifier)
{
    const int fd = ::socket(family.domain, SOCK_DGRAM | SOCK_CLOEXEC, family.protocol);
    if (fd < 0) return -1;
    if (!BindForIdentifier(fd, family, identifier) || !SetOption(fd, family.ipLevel, family.errorQueueOption, 1) ||
        !ReportOwnAddress(fd, family))
        return Abandon(fd);
    return fd;
}

int OpenRawSocket(const EchoFamily& family, std::uint16_t identifier)
{
    RaiseNetRawIfPermitted();
    const int fd = ::socket(family.domain, SOCK_RAW | SOCK_CLOEXEC, family.protocol);
    if (fd < 0) return -1;
    if (!SetOption(fd, SOL_SOCKET, SO_RCVBUF, RawReceiveBufferBytes) || !ReportOwnAddress(fd, family) ||
        !InstallRawSocketFilter(fd, family, identifier))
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
EchoSocket::EchoSocket(EchoSocketChoice choice, IpFamily family)
    : family_(&EchoFamilyOf(family)), incoming_(LargestPacket)
{
    std::random_device random;
    identifier_ = static_cast<std::uint16_t>(random());
    sequence_ = static_cast<std::uint16_t>(random());
    request_.reserve(LargestPacket);

    std::string reasons;
    if (choice == EchoSocketChoice::DatagramFirst) {
        fd_ = OpenDatagramSocket(*family_, identifier_);
        if (fd_ < 0) reasons = Reason("ping socket") + ", ";
    }
    if (fd_ < 0) {
        kind_ = EchoSocketKind::Raw;
        fd_ = OpenRawSocket(*family_, identifier_);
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
