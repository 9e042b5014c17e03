/*
 * Builds and reads echo messages by fixed offsets: type at 0, code at 1, identifier at 4 and
 * sequence at 6, in big-endian order. The checksum is made in two steps, WordSum then
 * FoldedChecksum, so that a caller can add further sums before folding. QuotedEcho reads a request
 * out of the bytes an error quotes, and QuotesEchoRequest compares it whole with an id.
 */
#include "ICMP/EchoMessage.h"

namespace vigil::icmp {

std::uint16_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::uint32_t WordSum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += ReadWord(bytes, i);
    // Bytes {0x12, 0x34, 0x56} sum to 0x1234 + 0x5600 = 0x6834.
    if (bytes.size() % 2) sum += bytes.back() << 8;
    return sum;
}

std::uint16_t FoldedChecksum(std::uint64_t sum)
{
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void WriteEcho(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t identifier,
               std::uint16_t sequence, std::span<const std::uint8_t> data)
{
    out.assign({type, 0, 0, 0, static_cast<std::uint8_t>(identifier >> 8), static_cast<std::uint8_t>(identifier),
                static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)});
    out.insert(out.end(), data.begin(), data.end());
}

bool IsReplyTo(std::span<const std::uint8_t> message, const IpAddress& source, const EchoId& id)
{
    // The code byte must be 0. The target comes from the packet's source, not from the message.
    return message[1] == 0 && ReadWord(message, 4) == id.identifier && ReadWord(message, 6) == id.sequence &&
           source == id.target;
}

bool QuotedEcho(std::span<const std::uint8_t> quoted, const IpAddress& destination, const MessageTypes& types,
                EchoId& request)
{
    if (quoted.size() < HeaderSize || quoted[0] != types.echoRequest) return false;
    // The target is the destination the quoted message was sent to, since the echo header itself
    // holds no address.
    request = {destination, ReadWord(quoted, 4), ReadWord(quoted, 6)};
    return true;
}

bool QuotesEchoRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoId& id,
                       const MessageTypes& types)
{
    EchoId request;
    return QuotedEcho(quoted, destination, types, request) && request == id;
}

}  // namespace vigil::icmp
