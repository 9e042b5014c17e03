#pragma once

// The HTTP server of the metrics, on a thread of its own (libmicrohttpd,
// polling with epoll): GET or HEAD /metrics gives the exposition text, GET /
// a page that links to it, any other path 404, any other method 405.
#include "Common/Errors.h"
#include "Metrics/MetricsAddress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct MHD_Daemon;

namespace vigil {

// The address cannot be served: the text names it and says why.
class MetricsServeError : public MetricsError {
public:
    MetricsServeError(const std::string& address, const std::string& reason)
        : MetricsError("Cannot serve the metrics at " + address + ": " + reason)
    {
    }
};

// Makes the text of one scrape; called on the server's thread.
using MetricsText = std::function<std::string()>;

// A slow or hostile client costs no more than its own connection.
struct ServerLimits {
    static constexpr unsigned Connections = 16;
    static constexpr std::size_t RequestBytes = 8 * 1024;  // the request line and headers
    static constexpr unsigned IdleSeconds = 10;
};

class MetricsServer {
public:
    // Listens at once; MetricsServeError when the address cannot be bound.
    MetricsServer(const ListenAddress& address, MetricsText metrics);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    const ListenAddress& Address() const { return address_; }

private:
    ListenAddress address_;
    MetricsText metrics_;
    MHD_Daemon* daemon_ = nullptr;
};

// The one place the metrics are served, moved by the setting.
class MetricsEndpoint {
public:
    explicit MetricsEndpoint(MetricsText metrics) : metrics_(std::move(metrics)) {}

    // Closes the old listener, then opens the new one: nothing for none. An
    // address that is already served stays as it is. A failure throws
    // MetricsServeError and leaves nothing served.
    void MoveTo(const std::optional<ListenAddress>& address);
    const MetricsServer* Server() const { return server_.get(); }

private:
    MetricsText metrics_;
    std::unique_ptr<MetricsServer> server_;
};

}  // namespace vigil
