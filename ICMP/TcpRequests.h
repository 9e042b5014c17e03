#pragma once

// The TCP connection requests that a sweep has in flight.
#include "ICMP/EchoTransport.h"
#include "ICMP/TcpConnection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <poll.h>
#include <span>
#include <vector>

namespace vigil {

// Connection requests by sequence, each closed with a reset as soon as it
// is answered or abandoned.
class TcpRequests {
public:
    using Clock = std::chrono::steady_clock;

    ConnectStart Start(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence);
    void Abandon(std::uint16_t sequence);
    // An answer came as the request was made: the poll need not wait.
    bool AnswerWaiting() const { return !answered_.empty(); }
    // The requests that wait for an answer, to poll for POLLOUT.
    void AddDescriptors(std::vector<pollfd>& descriptors, std::vector<std::uint16_t>& sequences) const;
    // Ends the requests whose descriptors the poll found ready, and those
    // answered as they were made, into arrivals.
    void ReadAnswers(std::span<const pollfd> polled, std::span<const std::uint16_t> sequences,
                     std::vector<EchoArrival>& arrivals);

private:
    struct Request {
        IpAddress destination;
        std::unique_ptr<TcpConnection> connection;
    };
    std::map<std::uint16_t, Request> waiting_;
    std::vector<EchoArrival> answered_;
};

}  // namespace vigil
