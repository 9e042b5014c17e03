/*
 * Turns the metrics setting's text into a socket address ready for bind. ParseTcpTarget splits the
 * text into host and port. The family is chosen by whether the text starts with a bracket: a bare
 * text goes to inet_pton as AF_INET, a bracketed one as AF_INET6. Either failure throws
 * MetricsAddressError naming the text.
 */
#include "Metrics/MetricsAddress.h"

#include "ICMP/TcpTarget.h"

#include <arpa/inet.h>

namespace vigil {

std::optional<ListenAddress> ParseMetricsAddress(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const auto target = ParseTcpTarget(text);
    if (!target) throw MetricsAddressError(text);
    ListenAddress address;
    address.text = std::string(text);
    // localhost is the only name accepted, and it maps to 127.0.0.1.
    const std::string host = target->host == "localhost" ? "127.0.0.1" : target->host;
    const bool bracketed = text.starts_with('[');
    if (!bracketed) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address.socket);
        if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) != 1) throw MetricsAddressError(text);
        v4->sin_family = AF_INET;
        // The port goes in network byte order, and length tells bind which sockaddr type fills the
        // storage.
        v4->sin_port = htons(target->port);
        address.length = sizeof(sockaddr_in);
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.socket);
        if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) != 1) throw MetricsAddressError(text);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(target->port);
        address.length = sizeof(sockaddr_in6);
    }
    return address;
}

}  // namespace vigil
