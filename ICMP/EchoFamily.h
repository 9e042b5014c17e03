#pragma once

// The echo service of one address family, described as plain values and
// small functions: the code that opens the sockets, sends the requests and
// reads what comes back takes one description and never asks which family
// it serves.
#include "ICMP/EchoMessage.h"
#include "ICMP/IpAddress.h"

#include <cstdint>
#include <netinet/in.h>
#include <span>
#include <sys/socket.h>
#include <vector>

namespace vigil {

// Room for a socket address of either family.
using SocketAddress = sockaddr_in6;

struct EchoFamily {
    IpFamily family;

    // The socket: socket(domain, type, protocol), addresses of addressSize.
    int domain;
    int protocol;
    socklen_t addressSize;

    // The socket options, at ipLevel, that set the request's IP header.
    int ipLevel;
    int hopLimitOption;       // TTL, hop limit
    int trafficClassOption;   // type of service, traffic class
    int fragmentingOption;    // with fragmentingValues[0] the request may be fragmented, with [1] not
    int fragmentingValues[2];

    // A ping socket reports errors through its error queue: errorQueueOption
    // at ipLevel turns it on and is the type of each error's record, whose
    // origin an ICMP error gives as errorOrigin.
    int errorQueueOption;
    std::uint8_t errorOrigin;

    // The option at ipLevel that makes each packet report our own address it
    // came to; 0 where the checksum does not cover it.
    int ownAddressOption;

    icmp::MessageTypes types;

    // A raw socket's filters: the kernel's own filter of message types, and
    // the classic BPF instruction (BPF_LDX, k = 0) that loads the size of the
    // IP header that comes before the message, 0 for none.
    bool (*InstallTypeFilter)(int fd);
    std::uint16_t loadHeaderSize;

    // The socket address of host; false when no request can go there.
    bool (*ToSocketAddress)(const IpAddress& host, SocketAddress& address);
    IpAddress (*FromSocketAddress)(const SocketAddress& address);

    // The echo request, checksum included where the socket does not fill it in.
    void (*BuildRequest)(std::vector<std::uint8_t>& out, std::uint16_t identifier, std::uint16_t sequence,
                         std::span<const std::uint8_t> data);

    // The message in what a raw socket receives, empty when that is
    // malformed; where the packet names its source, that replaces source.
    std::span<const std::uint8_t> (*RawMessage)(std::span<const std::uint8_t> packet, IpAddress& source);

    // Our own address that a packet came to, from its control messages.
    IpAddress (*OwnAddress)(msghdr& header);

    // What message, from source to ownAddress, is to the request of id.
    icmp::Verdict (*Classify)(std::span<const std::uint8_t> message, const IpAddress& source,
                              const IpAddress& ownAddress, const EchoId& id);

    // Whether quoted, the start of a message sent to destination, is the request of id.
    bool (*QuotesRequest)(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoId& id);

    // The request that an error's quoted packet (what follows the error's
    // header) carries; false when it carries no echo request.
    bool (*QuotedRequest)(std::span<const std::uint8_t> quotedPacket, EchoId& request);
};

extern const EchoFamily Ipv4Echo;
extern const EchoFamily Ipv6Echo;

inline const EchoFamily& EchoFamilyOf(IpFamily family)
{
    return family == IpFamily::V6 ? Ipv6Echo : Ipv4Echo;
}

// The control message of level and type that came with a packet, or nullptr.
const cmsghdr* FindControl(msghdr& header, int level, int type);

}  // namespace vigil
