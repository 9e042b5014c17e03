#pragma once

// Where the metrics are served: the text of the setting and the socket
// address it names.
#include "Common/Errors.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace vigil {

// The metrics cannot be served where the setting says; monitoring goes on.
class MetricsError : public Error {
public:
    using Error::Error;
};

// The setting's text names no local address and port.
class MetricsAddressError : public MetricsError {
public:
    explicit MetricsAddressError(std::string_view text)
        : MetricsError(std::string("'").append(text).append("' is not a valid address and port"))
    {
    }
};

struct ListenAddress {
    std::string text;  // as typed
    sockaddr_storage socket{};
    socklen_t length = 0;

    int Family() const { return socket.ss_family; }
    bool operator==(const ListenAddress& other) const { return text == other.text; }
};

// "ADDRESS:PORT": an IPv4 address, "[IPv6 address]" or "localhost"
// (127.0.0.1), then a port from 1 to 65535 in decimal without sign or
// leading zeros. No name is looked up. Nothing for an empty text (the
// metrics are off); MetricsAddressError for any other text.
std::optional<ListenAddress> ParseMetricsAddress(std::string_view text);

}  // namespace vigil
