#include "ICMP/IcmpMessage.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace vigil::icmp {
namespace {

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t ReadAddress(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t address;
    std::memcpy(&address, bytes.data() + at, sizeof address);
    return address;
}

bool IsReplyTo(std::span<const std::uint8_t> message, std::uint32_t source, const EchoMatch& match)
{
    return message[1] == 0 && Read16(message, 4) == match.identifier && Read16(message, 6) == match.sequence &&
           source == match.target;
}

bool QuotesRequestPacket(std::span<const std::uint8_t> quotedPacket, const EchoMatch& match)
{
    if (quotedPacket.size() < 20) return false;
    const std::size_t headerSize = (quotedPacket[0] & 0x0F) * 4u;
    if (headerSize < 20 || quotedPacket[9] != IPPROTO_ICMP) return false;
    if (quotedPacket.size() < headerSize + HeaderSize) return false;
    return QuotesRequest(quotedPacket.subspan(headerSize), ReadAddress(quotedPacket, 16), match);
}

}  // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += Read16(bytes, i);
    if (bytes.size() % 2) sum += bytes.back() << 8;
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
    const std::uint16_t sum = Checksum(out);
    out[2] = static_cast<std::uint8_t>(sum >> 8);
    out[3] = static_cast<std::uint8_t>(sum);
}

Verdict Classify(std::span<const std::uint8_t> message, std::uint32_t source, const EchoMatch& match)
{
    if (message.size() < HeaderSize || Checksum(message) != 0) return Verdict::Unrelated;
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

bool QuotesRequest(std::span<const std::uint8_t> quoted, std::uint32_t destination, const EchoMatch& match)
{
    return quoted.size() >= HeaderSize && quoted[0] == EchoRequest && Read16(quoted, 4) == match.identifier &&
           Read16(quoted, 6) == match.sequence && destination == match.target;
}

bool ParseIpPacket(std::span<const std::uint8_t> packet, IpPacket& out)
{
    if (packet.size() < 20 || packet[0] >> 4 != 4) return false;
    const std::size_t headerSize = (packet[0] & 0x0F) * 4u;
    const std::size_t totalSize = Read16(packet, 2);
    if (headerSize < 20 || totalSize < headerSize || totalSize > packet.size()) return false;
    out.source = ReadAddress(packet, 12);
    out.icmp = packet.subspan(headerSize, totalSize - headerSize);
    return true;
}

std::span<const std::uint8_t> EchoData(std::span<const std::uint8_t> message)
{
    return message.subspan(HeaderSize);
}

}  // namespace vigil::icmp
