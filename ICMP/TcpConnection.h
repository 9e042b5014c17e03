#pragma once

// One TCP connection request, asked without blocking and ended with a reset.
#include "ICMP/IpAddress.h"

#include <chrono>
#include <cstdint>

namespace vigil {

// A connection request to a host's port. The socket sends no data and is
// closed with a reset (linger 0) when the request is destroyed, so that no
// socket stays waiting behind it.
class TcpConnection {
public:
    enum class Answer {
        Pending,      // no answer yet: wait for the descriptor to be writable
        Established,  // the handshake completed
        Reset,        // the host refused with a TCP reset
        None,         // an ICMP error to the request, or no socket could be made
    };

    TcpConnection(const IpAddress& host, std::uint16_t port);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    int Descriptor() const { return fd_; }
    // No socket could be made because the process or the system has no
    // descriptor free: the request may be made again once one is.
    bool NoDescriptor() const { return noDescriptor_; }
    // When the request went out.
    std::chrono::steady_clock::time_point Sent() const { return sent_; }
    // The answer the request had when it was made: Pending while it is in
    // progress.
    Answer Started() const { return started_; }
    // The answer once the descriptor has become writable (or reports an error).
    Answer Finished() const;

private:
    IpFamily family_;
    int fd_ = -1;
    std::chrono::steady_clock::time_point sent_;
    Answer started_ = Answer::None;
    bool noDescriptor_ = false;
};

}  // namespace vigil
