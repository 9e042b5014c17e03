// The echo service's description of IPv6: ICMPv6 over IPv6 sockets.
#include "ICMP/EchoFamily.h"
#include "ICMP/Icmp6Message.h"

#include <cstring>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <netinet/icmp6.h>

namespace vigil {
namespace {

bool InstallTypeFilter(int fd)
{
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    for (const std::uint8_t type : {icmp6::EchoReply, icmp6::DestinationUnreachable, icmp6::TimeExceeded})
        ICMP6_FILTER_SETPASS(type, &filter);
    return ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}

// Only a ping socket refuses a link-local address without its zone; a raw
// socket would send it out of any interface.
bool ToSocketAddress(const IpAddress& host, SocketAddress& address)
{
    if (IsLinkLocal(host) && host.scope == 0) return false;
    address = {};
    address.sin6_family = AF_INET6;
    std::memcpy(address.sin6_addr.s6_addr, host.bytes.data(), 16);
    address.sin6_scope_id = host.scope;
    return true;
}

IpAddress FromSocketAddress(const SocketAddress& address)
{
    IpAddress host;
    host.family = IpFamily::V6;
    std::memcpy(host.bytes.data(), address.sin6_addr.s6_addr, 16);
    host.scope = address.sin6_scope_id;
    return host;
}

// A raw ICMPv6 socket gives the message alone.
std::span<const std::uint8_t> RawMessage(std::span<const std::uint8_t> packet, IpAddress&)
{
    return packet;
}

// The ICMPv6 checksum covers our own address, which the packet's
// information tells.
IpAddress OwnAddress(msghdr& header)
{
    IpAddress own;
    own.family = IpFamily::V6;
    if (const cmsghdr* item = FindControl(header, IPPROTO_IPV6, IPV6_PKTINFO)) {
        in6_pktinfo info;
        std::memcpy(&info, CMSG_DATA(item), sizeof info);
        std::memcpy(own.bytes.data(), info.ipi6_addr.s6_addr, 16);
    }
    return own;
}

}  // namespace

constinit const EchoFamily Ipv6Echo{
    .family = IpFamily::V6,
    .domain = AF_INET6,
    .protocol = IPPROTO_ICMPV6,
    .addressSize = sizeof(sockaddr_in6),
    .ipLevel = IPPROTO_IPV6,
    .hopLimitOption = IPV6_UNICAST_HOPS,
    .trafficClassOption = IPV6_TCLASS,
    .fragmentingOption = IPV6_DONTFRAG,
    .fragmentingValues = {0, 1},
    .errorQueueOption = IPV6_RECVERR,
    .errorOrigin = SO_EE_ORIGIN_ICMP6,
    .ownAddressOption = IPV6_RECVPKTINFO,
    .types = icmp6::Types,
    .InstallTypeFilter = InstallTypeFilter,
    .loadHeaderSize = BPF_LDX | BPF_IMM,
    .ToSocketAddress = ToSocketAddress,
    .FromSocketAddress = FromSocketAddress,
    .BuildRequest = icmp6::BuildEchoRequest,
    .RawMessage = RawMessage,
    .OwnAddress = OwnAddress,
    .Classify = icmp6::Classify,
    .QuotesRequest = icmp6::QuotesRequest,
    .QuotedRequest = icmp6::QuotedRequest,
};

}  // namespace vigil
