#pragma once

// ICMPv6 messages, as the echo service sends and reads them.
#include "ICMP/EchoMessage.h"
#include "ICMP/IpAddress.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vigil::icmp6 {

constexpr std::uint8_t DestinationUnreachable = 1;
constexpr std::uint8_t TimeExceeded = 3;
constexpr std::uint8_t EchoRequest = 128;
constexpr std::uint8_t EchoReply = 129;
constexpr icmp::MessageTypes Types{EchoRequest, EchoReply, DestinationUnreachable, TimeExceeded};
constexpr std::size_t HeaderSize = icmp::HeaderSize;
constexpr std::size_t Ip6HeaderSize = 40;

// The ICMPv6 checksum of a message from source to destination, over the
// IPv6 pseudo-header and the message; a message with a valid checksum sums to 0.
std::uint16_t Checksum(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress& destination);

// An echo request with the given data. Its checksum stays 0: it covers the
// source address, which only the kernel knows, and the kernel fills it in.
void BuildEchoRequest(std::vector<std::uint8_t>& out, std::uint16_t identifier, std::uint16_t sequence,
                      std::span<const std::uint8_t> data);

// What identifies the reply to one request.
using EchoMatch = EchoId;

// An ICMPv6 message from source, received at destination (our own address):
// the reply to the request, an error that quotes the request, or anything else.
icmp::Verdict Classify(std::span<const std::uint8_t> message, const IpAddress& source, const IpAddress& destination,
                       const EchoMatch& match);

// The request that an error's quoted packet (its IPv6 header, then the
// start of the message) carries; false when it carries no echo request.
// The destination has no zone: a quoted header carries none.
bool QuotedRequest(std::span<const std::uint8_t> quotedPacket, EchoId& request);

// Whether quoted, the start of an ICMPv6 message sent to destination, is the request.
bool QuotesRequest(std::span<const std::uint8_t> quoted, const IpAddress& destination, const EchoMatch& match);

}  // namespace vigil::icmp6
