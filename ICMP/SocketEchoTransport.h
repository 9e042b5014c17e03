#pragma once

#include "ICMP/EchoReply.h"
#include "ICMP/EchoTransport.h"
#include "ICMP/TcpRequests.h"

#include <array>
#include <cstdint>
#include <poll.h>
#include <span>
#include <vector>

namespace vigil {

class EchoSocket;

// The echo transport over the sockets the echo service opened: the IPv4
// socket and, where the system has IPv6, the IPv6 one. Their owner keeps
// them open for the transport's life and sends no echo of its own
// (EchoSocket::SendEcho) while a sweep runs: that would read away the
// sweep's replies.
class SocketEchoTransport : public EchoTransport {
public:
    // Replies that the receive buffer of each socket holds unread: a whole
    // sweep's, as far as the system's rmem_max allows.
    static constexpr int QueuedReplies = 500;

    // Every request carries data and is sent with options.
    SocketEchoTransport(EchoSocket& ipv4, EchoSocket* ipv6, std::span<const std::uint8_t> data,
                        const IpOptionInformation& options);

    bool Send(const IpAddress& destination, std::uint16_t sequence) override;
    ConnectStart Connect(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence) override;
    void Abandon(std::uint16_t sequence) override;
    // Returns at once when wakeFd is readable, which it leaves unread; a
    // negative wakeFd is none.
    std::vector<EchoArrival> Wait(Clock::time_point deadline, int wakeFd, ReplyWake replies) override;
    using EchoTransport::Wait;

private:
    EchoSocket* SocketOf(IpFamily family) const;

    EchoSocket& ipv4_;
    EchoSocket* ipv6_;
    std::vector<std::uint8_t> data_;
    IpOptionInformation options_;
    TcpRequests connections_;
    // What each wait polls, kept from wait to wait so that a wait allocates
    // nothing: the echo sockets, the wake-up and the connection requests.
    std::vector<pollfd> descriptors_;
    std::vector<std::uint16_t> sequences_;
    // Every arrival comes with the system's stamp of when it came.
    bool stamped_ = false;
    // A request has gone out on the IPv4 socket, on the IPv6 one.
    std::array<bool, 2> used_{};
    // When the last wait began: what a socket in use still holds came after
    // it, for that wait found it empty, or read it until it was, later.
    Clock::time_point emptyAt_;
};

}  // namespace vigil
