#pragma once

// The reply record of one echo, and the settings of the request that the
// echo service sends.
#include "ICMP/IpAddress.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vigil {

// Data bytes that every echo request carries.
constexpr std::size_t EchoDataSize = 56;

// What an echo reply tells: where it came from, how long it took and what
// it echoed.
struct EchoReply {
    IpAddress Address;                // source of the reply
    std::uint32_t RoundTripTime = 0;  // milliseconds
    std::uint32_t RoundTripMicros = 0;  // the same in microseconds
    std::uint16_t DataSize = 0;       // echoed bytes kept in Data
    std::array<std::uint8_t, EchoDataSize> Data{};
};

// IP header settings of an echo request.
struct IpOptionInformation {
    std::uint8_t Ttl = 0;
    std::uint8_t Tos = 0;
    std::uint8_t Flags = 0;
};

constexpr std::uint8_t IpFlagDontFragment = 2;

}  // namespace vigil
