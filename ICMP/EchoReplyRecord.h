#pragma once

#include <cstdint>

namespace vigil {

// IP header settings of an echo request, and of its reply as received.
struct IpOptionInformation {
    std::uint8_t Ttl = 0;
    std::uint8_t Tos = 0;
    std::uint8_t Flags = 0;
    std::uint8_t OptionsSize = 0;
    std::uint8_t* OptionsData = nullptr;
};

constexpr std::uint8_t IpFlagDontFragment = 2;

// One echo reply as the echo service writes it at the start of a reply
// buffer; the echoed data follows the record in the same buffer.
struct EchoReplyRecord {
    std::uint32_t Address = 0;        // source of the reply, network order
    std::uint32_t Status = 0;         // 0: success
    std::uint32_t RoundTripTime = 0;  // milliseconds
    std::uint16_t DataSize = 0;       // echoed bytes stored at Data
    std::uint16_t Reserved = 0;
    void* Data = nullptr;
    IpOptionInformation Options;
};

static_assert(sizeof(EchoReplyRecord) == 40, "one reply record in the 64-bit layout");

}  // namespace vigil
