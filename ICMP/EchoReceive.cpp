// Reading what arrives on the echo service's socket.
#include "ICMP/EchoSocket.h"

#include "ICMP/Icmp6Message.h"

#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vigil {
namespace {

// Room for the error record of a queued error and a packet's information.
constexpr std::size_t ControlBytes = 256;

struct Message {
    sockaddr_in6 from{};  // room for either family's address
    iovec data{};
    alignas(cmsghdr) std::uint8_t control[ControlBytes];
    msghdr header{};

    explicit Message(std::span<std::uint8_t> buffer)
    {
        data = {buffer.data(), buffer.size()};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }

    IpAddress Source() const
    {
        if (from.sin6_family != AF_INET6)
            return IpAddress::V4(reinterpret_cast<const sockaddr_in*>(&from)->sin_addr.s_addr);
        IpAddress source;
        source.family = IpFamily::V6;
        std::memcpy(source.bytes.data(), from.sin6_addr.s6_addr, 16);
        source.scope = from.sin6_scope_id;
        return source;
    }
};

const cmsghdr* Find(msghdr& header, int level, int type)
{
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item))
        if (item->cmsg_level == level && item->cmsg_type == type) return item;
    return nullptr;
}

// Our own address that an IPv6 packet came to.
IpAddress Destination(msghdr& header)
{
    IpAddress destination;
    destination.family = IpFamily::V6;
    if (const cmsghdr* item = Find(header, IPPROTO_IPV6, IPV6_PKTINFO)) {
        in6_pktinfo info;
        std::memcpy(&info, CMSG_DATA(item), sizeof info);
        std::memcpy(destination.bytes.data(), info.ipi6_addr.s6_addr, 16);
    }
    return destination;
}

bool IsEchoError(msghdr& header, IpFamily family)
{
    const bool v6 = family == IpFamily::V6;
    const cmsghdr* item = v6 ? Find(header, IPPROTO_IPV6, IPV6_RECVERR) : Find(header, IPPROTO_IP, IP_RECVERR);
    if (!item) return false;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(item), sizeof error);
    if (v6)
        return error.ee_origin == SO_EE_ORIGIN_ICMP6 &&
               (error.ee_type == icmp6::DestinationUnreachable || error.ee_type == icmp6::TimeExceeded);
    return error.ee_origin == SO_EE_ORIGIN_ICMP &&
           (error.ee_type == icmp::DestinationUnreachable || error.ee_type == icmp::TimeExceeded);
}

}  // namespace

// False when nothing more is queued. A raw IPv4 socket gives the whole
// packet; the other sockets give the ICMP message alone.
bool EchoSocket::ReadPacket(Received& packet)
{
    Message message(incoming_);
    const ssize_t size = ::recvmsg(fd_, &message.header, MSG_DONTWAIT);
    if (size < 0) return false;
    packet = {};
    packet.arrived = Clock::now();
    const auto bytes = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
    if (kind_ == EchoSocketKind::Datagram || family_ == IpFamily::V6) {
        packet.message = bytes;
        packet.source = message.Source();
        if (family_ == IpFamily::V6) packet.destination = Destination(message.header);
        return true;
    }
    icmp::IpPacket ip;
    if (!icmp::ParseIpPacket(bytes, ip)) return true;  // malformed: an empty message matches nothing
    packet.message = ip.icmp;
    packet.source = IpAddress::V4(ip.source);
    return true;
}

bool EchoSocket::ReadQueuedError(const Match* match)
{
    for (;;) {
        Message message(incoming_);
        const ssize_t size = ::recvmsg(fd_, &message.header, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (size < 0) return false;
        const auto quoted = std::span<const std::uint8_t>(incoming_).first(static_cast<std::size_t>(size));
        if (match && IsEchoError(message.header, family_) && QuotesRequest(quoted, message.Source(), *match))
            return true;
    }
}

bool EchoSocket::QuotesRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination,
                               const Match& match) const
{
    if (family_ == IpFamily::V6)
        return icmp6::QuotesRequest(quoted, destination, {match.target, match.identifier, match.sequence});
    return icmp::QuotesRequest(quoted, destination.V4Address(),
                               {match.target.V4Address(), match.identifier, match.sequence});
}

}  // namespace vigil
