#pragma once

// The layout that ICMP and ICMPv6 echo messages share: type, code,
// checksum, identifier and sequence number (8 bytes), then the data. The
// two differ only in their type numbers, in what the checksum covers and in
// the IP header that an error quotes.
#include "ICMP/IpAddress.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vigil {

// What tells one echo request from every other: the host it went to, its
// identifier and its sequence number.
struct EchoId {
    IpAddress target;
    std::uint16_t identifier;
    std::uint16_t sequence;
    bool operator==(const EchoId&) const = default;
};

namespace icmp {

constexpr std::size_t HeaderSize = 8;

// What a received message is to one request: its reply, an error that
// quotes it, or anything else.
enum class Verdict { Unrelated, Reply, Error };

// The type numbers of one family's messages that the echo service handles.
struct MessageTypes {
    std::uint8_t echoRequest;
    std::uint8_t echoReply;
    std::uint8_t destinationUnreachable;
    std::uint8_t timeExceeded;
};

// The 16-bit big-endian word at `at`.
std::uint16_t ReadWord(std::span<const std::uint8_t> bytes, std::size_t at);

// The sum of bytes as 16-bit big-endian words, an odd last byte padded
// with a zero; and that sum (plus any other) folded into the Internet
// checksum.
std::uint32_t WordSum(std::span<const std::uint8_t> bytes);
std::uint16_t FoldedChecksum(std::uint64_t sum);

// An echo message of type with the given data; its checksum stays 0.
void WriteEcho(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t identifier,
               std::uint16_t sequence, std::span<const std::uint8_t> data);

// The request that quoted, the start of a message sent to destination,
// is; false when it is no echo request.
bool QuotedEcho(std::span<const std::uint8_t> quoted, const IpAddress& destination, const MessageTypes& types,
                EchoId& request);

// Whether quoted, the start of a message sent to destination, is the
// request of id.
bool QuotesEchoRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoId& id,
                       const MessageTypes& types);

// Whether message, at least a header long, is the reply of source to the
// request of id.
bool IsReplyTo(std::span<const std::uint8_t> message, const IpAddress& source, const EchoId& id);

// What message, from source and with its checksum already found good, is
// to the request of id. quotesRequest tells whether the packet quoted by
// an error (what follows the error's header) carries the request.
template <typename QuotesRequestPacket>
Verdict Judge(std::span<const std::uint8_t> message, const IpAddress& source, const EchoId& id,
              const MessageTypes& types, QuotesRequestPacket quotesRequest)
{
    if (message[0] == types.echoReply) return IsReplyTo(message, source, id) ? Verdict::Reply : Verdict::Unrelated;
    if (message[0] == types.destinationUnreachable || message[0] == types.timeExceeded)
        return quotesRequest(message.subspan(HeaderSize)) ? Verdict::Error : Verdict::Unrelated;
    return Verdict::Unrelated;
}

}  // namespace icmp
}  // namespace vigil
