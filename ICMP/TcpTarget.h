#pragma once

// Which address cells name a TCP port rather than an echo target.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vigil {

// A host and a TCP port, as an address cell writes them.
struct TcpTarget {
    std::string host;  // a name, an IPv4 address, or an IPv6 address without its brackets
    std::uint16_t port = 0;
    bool operator==(const TcpTarget&) const = default;
};

// The TCP target that text writes: "name:port", "a.b.c.d:port" or
// "[IPv6 address]:port", the port in decimal from 1 to 65535 without sign or
// leading zeros. Nothing for any other text, among them every IPv6 address
// without brackets ("2001:db8::1:80" is an address, not a port).
std::optional<TcpTarget> ParseTcpTarget(std::string_view text);

// What the resolver is asked for a cell's text: the host of a TCP target,
// else the whole text.
std::string LookedUpText(std::string_view text);

// The cell's text for host and port: the host in brackets when it holds a ':'.
std::string TcpTargetText(const std::string& host, std::uint16_t port);

}  // namespace vigil
