#include "ICMP/Resolver.h"

#include <arpa/inet.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>

namespace vigil {

std::uint32_t NumericAddress(const std::string& text)
{
    return ::inet_addr(text.c_str());
}

std::string DottedAddress(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN];
    const in_addr in{address};
    return ::inet_ntop(AF_INET, &in, text, sizeof text);
}

std::optional<NameLookup> LookUpName(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, ::freeaddrinfo);
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    return NameLookup{in->sin_addr.s_addr, found->ai_canonname ? found->ai_canonname : name};
}

std::optional<std::string> LookUpAddress(std::uint32_t address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    char name[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, name, sizeof name, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return std::nullopt;
    return std::string(name);
}

}  // namespace vigil
