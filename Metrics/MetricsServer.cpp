/*
 * Serves the scrape text over HTTP with libmicrohttpd. The constructor opens and binds the
 * listening socket itself, then hands it to a daemon with its own polling thread. That thread
 * calls HandleRequest with a pointer to the server's metrics_ as context, so metrics_ must outlive
 * the daemon; the destructor stops the daemon before the members go. MetricsEndpoint keeps at most
 * one server and replaces it when the address changes.
 */
#include "Metrics/MetricsServer.h"

#include "Metrics/Exposition.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vigil {
namespace {

constexpr std::string_view IndexPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vigil</title></head>\n"
    "<body><h1>Vigil</h1><p><a href=\"/metrics\">Metrics</a></p></body></html>\n";

MHD_Result Answer(MHD_Connection* connection, unsigned status, std::string_view body, const char* type)
{
    // MUST_COPY lets the response outlive body, which may be a local string. The response is
    // released right after queueing because the queued connection holds its own reference.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    // A 405 answer names the methods that are served.
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result HandleRequest(void* context, MHD_Connection* connection, const char* url, const char* method,
                         const char* /*version*/, const char* /*uploadData*/, size_t* /*uploadSize*/,
                         void** /*connectionState*/)
{
    const std::string_view path = url;
    const std::string_view verb = method;
    constexpr const char* Plain = "text/plain; charset=utf-8";
    if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD)
        return Answer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed\n", Plain);
    // HEAD takes the same path as GET; libmicrohttpd sends only the headers for it.
    if (path == "/metrics") {
        try {
            // Any exception from the scrape becomes a 500 instead of escaping into the daemon's
            // thread.
            const std::string text = (*static_cast<const MetricsText*>(context))();
            return Answer(connection, MHD_HTTP_OK, text, ExpositionContentType);
        } catch (const std::exception&) {
            return Answer(connection, MHD_HTTP_INTERNAL_SERVER_ERROR, "The metrics are not available\n", Plain);
        }
    }
    if (path == "/") return Answer(connection, MHD_HTTP_OK, IndexPage, "text/html; charset=utf-8");
    return Answer(connection, MHD_HTTP_NOT_FOUND, "Not found\n", Plain);
}

// A listening socket of our own, so that a failure to bind says why.
int Listen(const ListenAddress& address)
{
    const int fd = socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw MetricsServeError(address.text, std::strerror(errno));
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The socket is made IPv6-only, so a bracketed address never also takes IPv4 connections.
    if (address.Family() == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address.socket), address.length) != 0 || listen(fd, 64) != 0) {
        // errno is saved before close can overwrite it.
        const int error = errno;
        close(fd);
        throw MetricsServeError(address.text, std::strerror(error));
    }
    return fd;
}

}  // namespace

MetricsServer::MetricsServer(const ListenAddress& address, MetricsText metrics)
    : address_(address), metrics_(std::move(metrics))
{
    const int fd = Listen(address_);
    // MHD_USE_IPv6 has to match the family of the socket handed over.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
    if (address_.Family() == AF_INET6) flags |= MHD_USE_IPv6;
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &HandleRequest, &metrics_,
                               MHD_OPTION_LISTEN_SOCKET, fd,
                               MHD_OPTION_CONNECTION_LIMIT, ServerLimits::Connections,
                               MHD_OPTION_CONNECTION_MEMORY_LIMIT, ServerLimits::RequestBytes,
                               MHD_OPTION_CONNECTION_TIMEOUT, ServerLimits::IdleSeconds,
                               MHD_OPTION_END);
    // The socket is closed here when the daemon did not start.
    if (!daemon_) {
        close(fd);
        throw MetricsServeError(address_.text, "the HTTP server did not start");
    }
}

MetricsServer::~MetricsServer()
{
    // Ends its thread and closes every connection and the listening socket.
    MHD_stop_daemon(daemon_);
}

void MetricsEndpoint::MoveTo(const std::optional<ListenAddress>& address)
{
    // Addresses compare by their text alone, so the same text keeps the running server.
    if (server_ && address && server_->Address() == *address) return;
    server_.reset();
    if (address) server_ = std::make_unique<MetricsServer>(*address, metrics_);
}

}  // namespace vigil
