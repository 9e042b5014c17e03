#pragma once

// ICMP messages of IPv4, as the echo service sends and reads them.
#include "ICMP/EchoMessage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vigil::icmp {

constexpr std::uint8_t EchoReply = 0;
constexpr std::uint8_t DestinationUnreachable = 3;
constexpr std::uint8_t EchoRequest = 8;
constexpr std::uint8_t TimeExceeded = 11;
constexpr MessageTypes Types{EchoRequest, EchoReply, DestinationUnreachable, TimeExceeded};

// The Internet checksum; a message with a valid checksum sums to 0.
std::uint16_t Checksum(std::span<const std::uint8_t> bytes);

// An echo request with the given data, checksum included.
void BuildEchoRequest(std::vector<std::uint8_t>& out, std::uint16_t identifier, std::uint16_t sequence,
                      std::span<const std::uint8_t> data);

// What identifies the reply to one request. Addresses in network order.
struct EchoMatch {
    std::uint32_t target;
    std::uint16_t identifier;
    std::uint16_t sequence;
};

// An ICMP message from source: the reply to the request, an error that
// quotes the request, or anything else.
Verdict Classify(std::span<const std::uint8_t> message, std::uint32_t source, const EchoMatch& match);

// The request that an error's quoted packet (its IP header, then the start
// of the message) carries; false when it carries no echo request.
bool QuotedRequest(std::span<const std::uint8_t> quotedPacket, EchoId& request);

// Whether quoted, the start of an ICMP message sent to destination, is the request.
bool QuotesRequest(std::span<const std::uint8_t> quoted, std::uint32_t destination, const EchoMatch& match);

// An IPv4 packet as a raw socket receives it, split into its parts.
struct IpPacket {
    std::uint32_t source = 0;
    std::span<const std::uint8_t> icmp;
};
// The ICMP message of an IPv4 packet, or false when the packet is malformed.
bool ParseIpPacket(std::span<const std::uint8_t> packet, IpPacket& out);

// The echoed data of an echo reply.
std::span<const std::uint8_t> EchoData(std::span<const std::uint8_t> message);

}  // namespace vigil::icmp
