#include "ICMP/IcmpMessage.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Raw packets as a raw socket receives them, matched against one request.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vigil::icmp;
    const EchoMatch match{0x0201000A, 0x1234, 7};  // 10.0.1.2, as it stands in memory
    IpPacket packet;
    if (!ParseIpPacket(std::span(data, size), packet)) return 0;
    const Verdict verdict = Classify(packet.icmp, packet.source, match);
    if (verdict == Verdict::Reply) {
        // Only a whole, checksummed echo reply from the target may count.
        if (packet.source != match.target || packet.icmp.size() < HeaderSize || packet.icmp[0] != EchoReply ||
            Checksum(packet.icmp) != 0)
            __builtin_trap();
        (void)EchoData(packet.icmp);
    }
    return 0;
}
