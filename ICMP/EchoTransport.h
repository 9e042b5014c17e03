#pragma once

#include "ICMP/IpAddress.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace vigil {

// Something that arrived on the echo sockets, as their classifier saw it,
// or the answer to a TCP connection request.
// The checks that need the request (a sequence in flight, the source, the
// deadline) are the sweep's.
struct EchoArrival {
    enum class Kind {
        Reply,       // an echo reply
        Error,       // an error (destination unreachable, time exceeded) quoting our request
        Connected,   // a TCP connection request was accepted
        Refused,     // a TCP connection request was refused with a reset
        Unanswered,  // a TCP connection request met an ICMP error
    };
    Kind kind = Kind::Reply;
    // A reply's sender; for an error, the destination of the request it quotes.
    IpAddress source;
    std::uint16_t identifier = 0;
    std::uint16_t sequence = 0;
    // When it came: the system's own stamp where the transport has one, so
    // that an arrival read late keeps its time.
    std::chrono::steady_clock::time_point arrived;
    // Type, checksum and identifier were right.
    bool checksPassed = false;
};

// How a connection request began: made, failed (reported as no answer),
// or not made for want of a free descriptor, to be asked again later.
enum class ConnectStart { Made, Failed, NoDescriptor };

// What ends a wait besides its deadline and the wake-up: every arrival at
// once, or only a TCP connection's answer (and an error that a ping socket
// queues), the echo replies being read when the wait ends, each stamped
// with when it came. A transport that cannot stamp them wakes for them at
// once all the same.
enum class ReplyWake { AtOnce, AtEnd };

// The echo sockets that were opened at start-up, and the TCP connection
// requests, as a sweep uses them: requests go out without waiting, and one
// poll waits for whatever comes.
class EchoTransport {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~EchoTransport() = default;
    // Sends one echo request to destination, on the socket of its family.
    // False when it could not be sent (no socket of that family, refused).
    virtual bool Send(const IpAddress& destination, std::uint16_t sequence) = 0;
    // Asks destination's TCP port for a connection, which Wait reports under
    // sequence once answered.
    virtual ConnectStart Connect(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence) = 0;
    // Closes the connection request of sequence, answered or not.
    virtual void Abandon(std::uint16_t sequence) = 0;
    // Waits with one poll, on the sockets, the connection requests and
    // wakeFd, until deadline or until something that replies lets end it
    // is ready; returns all that has arrived.
    virtual std::vector<EchoArrival> Wait(Clock::time_point deadline, int wakeFd, ReplyWake replies) = 0;
    std::vector<EchoArrival> Wait(Clock::time_point deadline, int wakeFd)
    {
        return Wait(deadline, wakeFd, ReplyWake::AtOnce);
    }
};

}  // namespace vigil
