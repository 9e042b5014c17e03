#include "ICMP/Icmp6Message.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

vigil::IpAddress Ipv6(std::span<const std::uint8_t> bytes)
{
    vigil::IpAddress address;
    address.family = vigil::IpFamily::V6;
    std::copy(bytes.begin(), bytes.end(), address.bytes.begin());
    return address;
}

}  // namespace

// ICMPv6 messages as a socket receives them: the first 16 bytes are the
// source, the next 16 our own address, the rest the message, matched
// against one request to fd00:0:0:1::2.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vigil::icmp6;
    if (size < 32) return 0;
    const std::span<const std::uint8_t> input(data, size);
    const vigil::IpAddress source = Ipv6(input.first(16));
    const vigil::IpAddress destination = Ipv6(input.subspan(16, 16));
    const std::span<const std::uint8_t> message = input.subspan(32);
    const std::uint8_t target[16] = {0xFD, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    const EchoMatch match{Ipv6(target), 0x1234, 7};
    if (Classify(message, source, destination, match) == vigil::icmp::Verdict::Reply) {
        // Only a whole, checksummed echo reply from the target may count.
        if (source != match.target || message.size() < HeaderSize || message[0] != EchoReply ||
            Checksum(message, source, destination) != 0)
            __builtin_trap();
    }
    return 0;
}
