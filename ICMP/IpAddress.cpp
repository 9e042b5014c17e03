/*
 * Holds IPv4 and IPv6 addresses as network-order bytes and parses IPv6 text with an optional zone
 * into an interface index. It also prints either family back as numeric text, and IPv4 values move
 * in and out as the raw 32-bit network-order word.
 */
#include "ICMP/IpAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace vigil {
namespace {

std::optional<std::uint32_t> Zone(const std::string& zone)
{
    if (zone.empty()) return std::nullopt;
    // A digit string under ten digits fits an unsigned 32-bit index, so "3" gives 3; anything else
    // is taken as an interface name such as "eth0", and an unknown one gives nothing.
    if (zone.find_first_not_of("0123456789") == std::string::npos && zone.size() < 10)
        return static_cast<std::uint32_t>(std::stoul(zone));
    const unsigned index = ::if_nametoindex(zone.c_str());
    if (index == 0) return std::nullopt;
    return index;
}

}  // namespace

IpAddress IpAddress::V4(std::uint32_t address)
{
    IpAddress ip;
    std::memcpy(ip.bytes.data(), &address, sizeof address);
    return ip;
}

std::uint32_t IpAddress::V4Address() const
{
    std::uint32_t address;
    std::memcpy(&address, bytes.data(), sizeof address);
    return address;
}

std::optional<IpAddress> Ipv6Address(const std::string& text)
{
    const std::size_t percent = text.find('%');
    IpAddress ip;
    ip.family = IpFamily::V6;
    // The part before any '%' must parse as a whole IPv6 address.
    if (::inet_pton(AF_INET6, text.substr(0, percent).c_str(), ip.bytes.data()) != 1) return std::nullopt;
    if (percent == std::string::npos) return ip;
    const auto zone = Zone(text.substr(percent + 1));
    if (!zone) return std::nullopt;
    // Only a link-local address belongs to one interface; replies from any
    // other come without a zone.
    ip.scope = IsLinkLocal(ip) ? *zone : 0;
    return ip;
}

bool IsLinkLocal(const IpAddress& address)
{
    // This is fe80::/10: first byte 0xFE and the top two bits of the second byte 10, so fe80 and
    // febf match and fec0 does not.
    return address.family == IpFamily::V6 && address.bytes[0] == 0xFE && (address.bytes[1] & 0xC0) == 0x80;
}

std::string AddressText(const IpAddress& address)
{
    if (address.family == IpFamily::V4) {
        char text[INET_ADDRSTRLEN];
        return ::inet_ntop(AF_INET, address.bytes.data(), text, sizeof text);
    }
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    std::memcpy(in6.sin6_addr.s6_addr, address.bytes.data(), 16);
    in6.sin6_scope_id = address.scope;
    char text[NI_MAXHOST];
    // getnameinfo is used instead of inet_ntop so that the scope id is written as a %zone suffix.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in6), sizeof in6, text, sizeof text, nullptr, 0,
                      NI_NUMERICHOST) != 0)
        return {};
    return text;
}

}  // namespace vigil
