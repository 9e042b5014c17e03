/*
 * Wraps getaddrinfo, getnameinfo and inet_addr to turn host text into an IpAddress and canonical
 * name, and addresses back into names. Numeric text is tried first as IPv4, then as IPv6, before
 * any name lookup. Name lookups prefer an IPv4 result over an IPv6 one.
 */
#include "ICMP/Resolver.h"

#include "ICMP/EchoProbe.h"

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>

namespace vigil {
namespace {

const addrinfo* Preferred(const addrinfo* found)
{
    // The IPv4 pass walks the whole list first, so an IPv4 entry wins even when IPv6 entries come
    // before it.
    for (int family : {AF_INET, AF_INET6})
        for (const addrinfo* item = found; item; item = item->ai_next)
            if (item->ai_family == family) return item;
    return nullptr;
}

IpAddress AddressOf(const addrinfo& item)
{
    // Any family other than AF_INET is read as IPv6; Preferred returns only these two.
    if (item.ai_family == AF_INET) return IpAddress::V4(reinterpret_cast<const sockaddr_in*>(item.ai_addr)->sin_addr.s_addr);
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(item.ai_addr);
    IpAddress address;
    address.family = IpFamily::V6;
    std::memcpy(address.bytes.data(), in6->sin6_addr.s6_addr, 16);
    address.scope = in6->sin6_scope_id;
    return address;
}

}  // namespace

std::uint32_t NumericAddress(const std::string& text)
{
    return ::inet_addr(text.c_str());
}

std::optional<IpAddress> NumericTarget(const std::string& text)
{
    const std::uint32_t numeric = NumericAddress(text);
    if (numeric != INADDR_NONE) return IpAddress::V4(numeric);
    return Ipv6Address(text);
}

std::string DottedAddress(std::uint32_t address)
{
    return AddressText(IpAddress::V4(address));
}

// One query for both families, so that a name without an IPv4 address
// costs no second lookup.
std::optional<NameLookup> LookUpName(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Fixing one socket type keeps getaddrinfo from listing each address once per protocol.
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    const addrinfo* chosen = Preferred(found);
    if (!chosen) return std::nullopt;
    // AI_CANONNAME sets the canonical name on the first entry only, so it is read there; without
    // one, the name asked for is kept.
    return NameLookup{AddressOf(*chosen), found->ai_canonname ? found->ai_canonname : name};
}

std::optional<std::string> LookUpAddress(const IpAddress& address)
{
    // For IPv4, only the sockaddr_in at its start is filled, and size shrinks to match.
    sockaddr_in6 in6{};  // room for either family's address
    socklen_t size = sizeof in6;
    if (address.family == IpFamily::V4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&in6);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = address.V4Address();
        size = sizeof *in;
    } else {
        in6.sin6_family = AF_INET6;
        std::memcpy(in6.sin6_addr.s6_addr, address.bytes.data(), 16);
        in6.sin6_scope_id = address.scope;
    }
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a registered name fail instead of giving back its
    // numeric text.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in6), size, name, sizeof name, nullptr, 0, NI_NAMEREQD) != 0)
        return std::nullopt;
    return std::string(name);
}

std::optional<IpAddress> NumericHost(const std::string& text)
{
    const std::uint32_t numeric = NumericAddress(text);
    if (numeric != INADDR_NONE) return IpAddress::V4(numeric);
    return Ipv6Address(text);
}

std::optional<NameLookup> ResolveProbeHost(const std::string& text, std::atomic<bool>& lookingUp)
{
    lookingUp = true;
    struct LookupEnds {
        std::atomic<bool>& lookingUp;
        // The destructor clears the flag on every return path, including when a lookup throws.
        ~LookupEnds() { lookingUp = false; }
    } ends{lookingUp};
    if (const auto numeric = NumericHost(text)) return NameLookup{*numeric, LookUpAddress(*numeric).value_or(NameUnavailable)};
    return LookUpName(text);
}

}  // namespace vigil
