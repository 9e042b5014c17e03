/*
 * Checks and classifies ICMPv6 echo traffic: Classify drops short messages or ones failing the
 * pseudo-header checksum, then icmp::Judge decides, matching an error's quoted IPv6 packet to the
 * request through QuotesRequestPacket and QuotedRequest.
 */
#include "ICMP/Icmp6Message.h"

#include <algorithm>
#include <netinet/in.h>

namespace vigil::icmp6 {
namespace {

// The quoted packet of an error: the IPv6 header of our request, then the
// request itself.
bool QuotesRequestPacket(std::span<const std::uint8_t> quotedPacket, const EchoMatch& match)
{
    EchoId request;
    if (!QuotedRequest(quotedPacket, request)) return false;
    // The zone is taken from match so that the comparison cannot fail on the zone alone.
    request.target.scope = match.target.scope;  // a quoted header carries no zone
    return request == match;
}

}  // namespace

// Only a request without extension headers is ours.
bool QuotedRequest(std::span<const std::uint8_t> quotedPacket, EchoId& request)
{
    if (quotedPacket.size() < Ip6HeaderSize) return false;
    // The version nibble must be 6 and the next header (byte 6) ICMPv6, so any extension header
    // fails here.
    if (quotedPacket[0] >> 4 != 6 || quotedPacket[6] != IPPROTO_ICMPV6) return false;
    IpAddress destination;
    destination.family = IpFamily::V6;
    // Bytes 24 to 39 of an IPv6 header hold the destination address.
    std::copy_n(quotedPacket.begin() + 24, 16, destination.bytes.begin());
    return icmp::QuotedEcho(quotedPacket.subspan(Ip6HeaderSize), destination, Types, request);
}

std::uint16_t Checksum(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress& destination)
{
    using icmp::WordSum;
    // Pseudo-header sum of both addresses, the message length and the next-header value, added in
    // 64 bits so that no carry is lost before folding.
    return icmp::FoldedChecksum(std::uint64_t{WordSum(source.bytes)} + WordSum(destination.bytes) + message.size() +
                                IPPROTO_ICMPV6 + WordSum(message));
}

void BuildEchoRequest(std::vector<std::uint8_t>& out, std::uint16_t identifier, std::uint16_t sequence,
                      std::span<const std::uint8_t> data)
{
    icmp::WriteEcho(out, EchoRequest, identifier, sequence, data);
}

icmp::Verdict Classify(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress& destination,
                       const EchoMatch& match)
{
    if (message.size() < HeaderSize || Checksum(message, source, destination) != 0) return icmp::Verdict::Unrelated;
    return icmp::Judge(message, source, match, Types,
                       [&](std::span<const std::uint8_t> quoted) { return QuotesRequestPacket(quoted, match); });
}

bool QuotesRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoMatch& match)
{
    return icmp::QuotesEchoRequest(quoted, destination, match, Types);
}

}  // namespace vigil::icmp6
