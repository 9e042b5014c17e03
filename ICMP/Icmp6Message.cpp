#include "ICMP/Icmp6Message.h"

#include <algorithm>
#include <netinet/in.h>

namespace vigil::icmp6 {
namespace {

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t Sum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += Read16(bytes, i);
    if (bytes.size() % 2) sum += bytes.back() << 8;
    return sum;
}

bool IsReplyTo(std::span<const std::uint8_t> message, const IpAddress& source, const EchoMatch& match)
{
    return message[1] == 0 && Read16(message, 4) == match.identifier && Read16(message, 6) == match.sequence &&
           source == match.target;
}

// The quoted packet of an error: the IPv6 header of our request, then the
// request itself. Only a request without extension headers is ours.
bool QuotesRequestPacket(std::span<const std::uint8_t> quotedPacket, const EchoMatch& match)
{
    if (quotedPacket.size() < Ip6HeaderSize + HeaderSize) return false;
    if (quotedPacket[0] >> 4 != 6 || quotedPacket[6] != IPPROTO_ICMPV6) return false;
    IpAddress destination;
    destination.family = IpFamily::V6;
    std::copy_n(quotedPacket.begin() + 24, 16, destination.bytes.begin());
    destination.scope = match.target.scope;  // a quoted header carries no zone
    return QuotesRequest(quotedPacket.subspan(Ip6HeaderSize), destination, match);
}

}  // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress& destination)
{
    std::uint64_t sum = Sum(source.bytes) + Sum(destination.bytes) + message.size() + IPPROTO_ICMPV6 + Sum(message);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void BuildEchoRequest(std::vector<std::uint8_t>& out, std::uint16_t identifier, std::uint16_t sequence,
                      std::span<const std::uint8_t> data)
{
    out.assign({EchoRequest, 0, 0, 0, static_cast<std::uint8_t>(identifier >> 8),
                static_cast<std::uint8_t>(identifier), static_cast<std::uint8_t>(sequence >> 8),
                static_cast<std::uint8_t>(sequence)});
    out.insert(out.end(), data.begin(), data.end());
}

icmp::Verdict Classify(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress& destination,
                       const EchoMatch& match)
{
    using icmp::Verdict;
    if (message.size() < HeaderSize || Checksum(message, source, destination) != 0) return Verdict::Unrelated;
    switch (message[0]) {
    case EchoReply:
        return IsReplyTo(message, source, match) ? Verdict::Reply : Verdict::Unrelated;
    case DestinationUnreachable:
    case TimeExceeded:
        return QuotesRequestPacket(message.subspan(HeaderSize), match) ? Verdict::Error : Verdict::Unrelated;
    default:
        return Verdict::Unrelated;
    }
}

bool QuotesRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoMatch& match)
{
    return quoted.size() >= HeaderSize && quoted[0] == EchoRequest && Read16(quoted, 4) == match.identifier &&
           Read16(quoted, 6) == match.sequence && destination == match.target;
}

}  // namespace vigil::icmp6
