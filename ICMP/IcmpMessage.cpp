/*
 * Builds and reads IPv4 ICMP echo messages by handing IPv4 addresses, wrapped as IpAddress, to the
 * family-neutral echo helpers together with the IPv4 message types. A received packet goes through
 * ParseIpPacket to get its source and ICMP message. Classify then checks length and checksum
 * before judging the message against an EchoMatch, and an error's quoted IP packet is checked
 * through QuotedRequest.
 */
#include "ICMP/IcmpMessage.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace vigil::icmp {
namespace {

// memcpy reads the four bytes without needing alignment and keeps them in network order; callers
// must ensure at + 4 lies within the span.
std::uint32_t ReadAddress(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t address;
    std::memcpy(&address, bytes.data() + at, sizeof address);
    return address;
}

EchoId Id(const EchoMatch& match)
{
    return {IpAddress::V4(match.target), match.identifier, match.sequence};
}

bool QuotesRequestPacket(std::span<const std::uint8_t> quotedPacket, const EchoMatch& match)
{
    EchoId request;
    return QuotedRequest(quotedPacket, request) && request == Id(match);
}

}  // namespace

bool QuotedRequest(std::span<const std::uint8_t> quotedPacket, EchoId& request)
{
    if (quotedPacket.size() < 20) return false;
    // The low nibble of the first byte counts 32-bit words: 0x45 gives 20 bytes, 0x46 gives 24.
    const std::size_t headerSize = (quotedPacket[0] & 0x0F) * 4u;
    // Offset 9 is the protocol field; the destination at offset 16 is the host the quoted request
    // was sent to.
    if (headerSize < 20 || quotedPacket[9] != IPPROTO_ICMP || quotedPacket.size() < headerSize) return false;
    return QuotedEcho(quotedPacket.subspan(headerSize), IpAddress::V4(ReadAddress(quotedPacket, 16)), Types, request);
}

std::uint16_t Checksum(std::span<const std::uint8_t> bytes)
{
    return FoldedChecksum(WordSum(bytes));
}

void BuildEchoRequest(std::vector<std::uint8_t>& out, std::uint16_t identifier, std::uint16_t sequence,
                      std::span<const std::uint8_t> data)
{
    WriteEcho(out, EchoRequest, identifier, sequence, data);
    // The sum is stored high byte first at offsets 2 and 3 of the message.
    const std::uint16_t sum = Checksum(out);
    out[2] = static_cast<std::uint8_t>(sum >> 8);
    out[3] = static_cast<std::uint8_t>(sum);
}

Verdict Classify(std::span<const std::uint8_t> message, std::uint32_t source, const EchoMatch& match)
{
    // Summing a message together with its checksum field gives 0, so any other result marks it as
    // damaged.
    if (message.size() < HeaderSize || Checksum(message) != 0) return Verdict::Unrelated;
    return Judge(message, IpAddress::V4(source), Id(match), Types,
                 [&](std::span<const std::uint8_t> quoted) { return QuotesRequestPacket(quoted, match); });
}

bool QuotesRequest(std::span<const std::uint8_t> quoted, std::uint32_t destination, const EchoMatch& match)
{
    return QuotesEchoRequest(quoted, IpAddress::V4(destination), Id(match), Types);
}

bool ParseIpPacket(std::span<const std::uint8_t> packet, IpPacket& out)
{
    if (packet.size() < 20 || packet[0] >> 4 != 4) return false;
    const std::size_t headerSize = (packet[0] & 0x0F) * 4u;
    const std::size_t totalSize = ReadWord(packet, 2);
    // The total length bounds the ICMP span, so bytes past it in the buffer are left out: 84 bytes
    // with first byte 0x45 and total 84 give a 64-byte message.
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
