// The echo service's description of IPv4: ICMP over IPv4 sockets.
#include "ICMP/EchoFamily.h"
#include "ICMP/IcmpMessage.h"

#include <cstring>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <linux/icmp.h>

namespace vigil {
namespace {

// Carries the target's network-order IPv4 word and the echo identifier and sequence into the form
// the IPv4 message code matches against.
icmp::EchoMatch Match(const EchoId& id)
{
    return {id.target.V4Address(), id.identifier, id.sequence};
}

bool InstallTypeFilter(int fd)
{
    icmp_filter filter{};
    // A set bit in the ICMP_FILTER mask blocks that type, so clearing the bits of EchoReply,
    // DestinationUnreachable and TimeExceeded passes just those three.
    filter.data = ~((1u << icmp::EchoReply) | (1u << icmp::DestinationUnreachable) | (1u << icmp::TimeExceeded));
    return ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0;
}

bool ToSocketAddress(const IpAddress& host, SocketAddress& address)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = host.V4Address();
    address = {};
    // The zeroed SocketAddress receives the sockaddr_in at its start; addressSize tells the socket
    // calls how much of it counts.
    std::memcpy(&address, &to, sizeof to);
    return true;
}

IpAddress FromSocketAddress(const SocketAddress& address)
{
    return IpAddress::V4(reinterpret_cast<const sockaddr_in*>(&address)->sin_addr.s_addr);
}

// A raw IPv4 socket gives the whole packet, IP header first.
std::span<const std::uint8_t> RawMessage(std::span<const std::uint8_t> packet, IpAddress& source)
{
    icmp::IpPacket ip;
    // A malformed packet yields an empty span and leaves source unchanged.
    if (!icmp::ParseIpPacket(packet, ip)) return {};
    source = IpAddress::V4(ip.source);
    return ip.icmp;
}

// The ICMP checksum covers the message alone.
IpAddress OwnAddress(msghdr&)
{
    return {};
}

icmp::Verdict Classify(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress&,
                       const EchoId& id)
{
    // The own address goes unused because the IPv4 checksum needs no pseudo-header.
    return icmp::Classify(message, source.V4Address(), Match(id));
}

bool QuotesRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoId& id)
{
    return icmp::QuotesRequest(quoted, destination.V4Address(), Match(id));
}

}  // namespace

// loadHeaderSize loads four times the low nibble of the packet's first byte into the filter's X
// register, so the filter skips the IPv4 header whatever its length.
constinit const EchoFamily Ipv4Echo{
    .family = IpFamily::V4,
    .domain = AF_INET,
    .protocol = IPPROTO_ICMP,
    .addressSize = sizeof(sockaddr_in),
    .ipLevel = IPPROTO_IP,
    .hopLimitOption = IP_TTL,
    .trafficClassOption = IP_TOS,
    .fragmentingOption = IP_MTU_DISCOVER,
    .fragmentingValues = {IP_PMTUDISC_DONT, IP_PMTUDISC_DO},
    .errorQueueOption = IP_RECVERR,
    .errorOrigin = SO_EE_ORIGIN_ICMP,
    .ownAddressOption = 0,
    .types = icmp::Types,
    .InstallTypeFilter = InstallTypeFilter,
    .loadHeaderSize = BPF_LDX | BPF_B | BPF_MSH,
    .ToSocketAddress = ToSocketAddress,
    .FromSocketAddress = FromSocketAddress,
    .BuildRequest = icmp::BuildEchoRequest,
    .RawMessage = RawMessage,
    .OwnAddress = OwnAddress,
    .Classify = Classify,
    .QuotesRequest = QuotesRequest,
    .QuotedRequest = icmp::QuotedRequest,
};

}  // namespace vigil
