#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vigil {

enum class IpFamily { V4, V6 };

// An IPv4 or IPv6 address as its bytes in network order.
struct IpAddress {
    IpFamily family = IpFamily::V4;
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address fills the first four
    std::uint32_t scope = 0;               // the interface of an IPv6 zone, 0 for none

    static IpAddress V4(std::uint32_t address);
    std::uint32_t V4Address() const;
    bool operator==(const IpAddress&) const = default;
};

// An IPv6 address in text, with an optional "%zone" (an interface's name or
// index), as inet_pton reads it; nothing for any other text.
std::optional<IpAddress> Ipv6Address(const std::string& text);

// Whether an address is an IPv6 link-local one, which needs a zone.
bool IsLinkLocal(const IpAddress& address);

// The numeric text of an address, with its zone for an IPv6 one.
std::string AddressText(const IpAddress& address);

}  // namespace vigil
