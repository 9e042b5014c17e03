#include "ICMP/Icmp6Message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vigil {
namespace {

using Bytes = std::vector<std::uint8_t>;
using icmp::Verdict;

const IpAddress Target = *Ipv6Address("fd00:0:0:1::2");
const IpAddress Own = *Ipv6Address("fd00:0:0:1::1");
const IpAddress Other = *Ipv6Address("fd00:0:0:1::3");
constexpr std::uint16_t Identifier = 0x1234;
constexpr std::uint16_t Sequence = 7;

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// The ICMPv6 checksum worked out here on its own: the one's complement of
// the one's complement sum of the pseudo-header (source, destination,
// length, next header 58) and the message, its checksum field zero.
std::uint16_t ChecksumOf(Bytes message, const IpAddress& source, const IpAddress& destination)
{
    Put16(message, 2, 0);
    Bytes all(source.bytes.begin(), source.bytes.end());
    all.insert(all.end(), destination.bytes.begin(), destination.bytes.end());
    const auto length = static_cast<std::uint32_t>(message.size());
    for (int shift : {24, 16, 8, 0}) all.push_back(static_cast<std::uint8_t>(length >> shift));
    all.insert(all.end(), {0, 0, 0, 58});
    all.insert(all.end(), message.begin(), message.end());
    if (all.size() % 2) all.push_back(0);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < all.size(); i += 2) sum += static_cast<std::uint32_t>(all[i] << 8 | all[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

Bytes EchoHeader(std::uint8_t type)
{
    Bytes header{type, 0, 0, 0, 0, 0, 0, 0};
    Put16(header, 4, Identifier);
    Put16(header, 6, Sequence);
    return header;
}

Bytes EchoReply(std::size_t dataSize)
{
    Bytes reply = EchoHeader(icmp6::EchoReply);
    for (std::size_t i = 0; i < dataSize; ++i) reply.push_back(static_cast<std::uint8_t>('a' + i % 26));
    return reply;
}

// An error that quotes our request to the target: its IPv6 header, then
// the request with a little of its data.
Bytes ErrorQuotingTheRequest(std::uint8_t type)
{
    Bytes error{type, 0, 0, 0, 0, 0, 0, 0};
    Bytes ip(icmp6::Ip6HeaderSize, 0);
    ip[0] = 0x60;
    Put16(ip, 4, 12);
    ip[6] = 58;
    ip[7] = 64;
    std::copy(Own.bytes.begin(), Own.bytes.end(), ip.begin() + 8);
    std::copy(Target.bytes.begin(), Target.bytes.end(), ip.begin() + 24);
    error.insert(error.end(), ip.begin(), ip.end());
    const Bytes request = EchoHeader(icmp6::EchoRequest);
    error.insert(error.end(), request.begin(), request.end());
    error.insert(error.end(), {'v', 'i', 'g', 'l'});
    return error;
}

// How the message's checksum comes to be wrong, if at all.
enum class Damage { None, ChecksumFlipped, ChecksumZero, LastByteChanged, SignedForAnotherDestination,
                    SignedFromAnotherSource };

struct ChecksumCase {
    const char* name;
    Bytes message;
    Damage damage;
    Verdict verdict;
};

// The message as it arrives from the target at our own address.
Bytes Arriving(Bytes message, Damage damage)
{
    const IpAddress& source = damage == Damage::SignedFromAnotherSource ? Other : Target;
    const IpAddress& destination = damage == Damage::SignedForAnotherDestination ? Other : Own;
    Put16(message, 2, ChecksumOf(message, source, destination));
    if (damage == Damage::ChecksumFlipped) message[3] ^= 0xFF;
    if (damage == Damage::ChecksumZero) Put16(message, 2, 0);
    if (damage == Damage::LastByteChanged) message.back() ^= 0x01;
    return message;
}

class Icmp6Checksum : public testing::TestWithParam<ChecksumCase> {};

// The kernel checks an ICMPv6 checksum before a socket sees the message,
// but the classifier must not rely on it: it counts only a whole message.
TEST_P(Icmp6Checksum, OnlyAMessageWithItsChecksumRightCounts)
{
    const ChecksumCase& c = GetParam();
    const Bytes message = Arriving(c.message, c.damage);
    EXPECT_EQ(icmp6::Classify(message, Target, Own, {Target, Identifier, Sequence}), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Messages, Icmp6Checksum, testing::Values(
    ChecksumCase{"Reply", EchoReply(56), Damage::None, Verdict::Reply},
    ChecksumCase{"OddLengthReply", EchoReply(5), Damage::None, Verdict::Reply},
    ChecksumCase{"Unreachable", ErrorQuotingTheRequest(icmp6::DestinationUnreachable), Damage::None, Verdict::Error},
    ChecksumCase{"TimeExceeded", ErrorQuotingTheRequest(icmp6::TimeExceeded), Damage::None, Verdict::Error},
    ChecksumCase{"ReplyChecksumFlipped", EchoReply(56), Damage::ChecksumFlipped, Verdict::Unrelated},
    ChecksumCase{"ReplyChecksumZero", EchoReply(56), Damage::ChecksumZero, Verdict::Unrelated},
    ChecksumCase{"ReplyDataChanged", EchoReply(56), Damage::LastByteChanged, Verdict::Unrelated},
    ChecksumCase{"OddLengthReplyLastByteChanged", EchoReply(5), Damage::LastByteChanged, Verdict::Unrelated},
    ChecksumCase{"ReplySignedForAnotherDestination", EchoReply(56), Damage::SignedForAnotherDestination,
                 Verdict::Unrelated},
    ChecksumCase{"ReplySignedFromAnotherSource", EchoReply(56), Damage::SignedFromAnotherSource, Verdict::Unrelated},
    ChecksumCase{"UnreachableChecksumFlipped", ErrorQuotingTheRequest(icmp6::DestinationUnreachable),
                 Damage::ChecksumFlipped, Verdict::Unrelated},
    ChecksumCase{"TimeExceededDataChanged", ErrorQuotingTheRequest(icmp6::TimeExceeded), Damage::LastByteChanged,
                 Verdict::Unrelated}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
