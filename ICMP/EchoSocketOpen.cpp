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

// Closes fd and keeps errno, so the caller can tell why opening failed.
int Abandon(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// The kernel gives a ping socket its identifier when it is bound.
int OpenDatagramSocket(std::uint16_t& identifier)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t size = sizeof local;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return Abandon(fd);
    identifier = ntohs(local.sin_port);
    if (!SetOption(fd, IPPROTO_IP, IP_RECVERR, 1)) return Abandon(fd);
    return fd;
}

int OpenRawSocket(std::uint16_t identifier)
{
    RaiseNetRawIfPermitted();
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return -1;
    if (!SetOption(fd, SOL_SOCKET, SO_RCVBUF, RawReceiveBufferBytes) || !InstallRawSocketFilter(fd, identifier))
        return Abandon(fd);
    return fd;
}

std::string Reason(const char* socketName)
{
    return std::string(socketName) + ": " + std::strerror(errno);
}

}  // namespace

EchoSocket::EchoSocket(EchoSocketChoice choice) : incoming_(LargestPacket)
{
    std::random_device random;
    identifier_ = static_cast<std::uint16_t>(random());
    sequence_ = static_cast<std::uint16_t>(random());
    request_.reserve(LargestPacket);

    std::string reasons;
    if (choice == EchoSocketChoice::DatagramFirst) {
        fd_ = OpenDatagramSocket(identifier_);
        if (fd_ < 0) reasons = Reason("ping socket") + ", ";
    }
    if (fd_ < 0) {
        kind_ = EchoSocketKind::Raw;
        fd_ = OpenRawSocket(identifier_);
    }
    if (fd_ < 0)
        throw EchoServiceUnavailable(reasons + Reason("raw socket") +
                                     ". Allow ping sockets with net.ipv4.ping_group_range, or give Vigil "
                                     "cap_net_raw as ping has.");
    try {
        DropFileCapabilities();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

EchoSocket::~EchoSocket()
{
    ::close(fd_);
}

}  // namespace vigil
