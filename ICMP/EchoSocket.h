#pragma once

#include "Common/Errors.h"
#include "ICMP/EchoReply.h"
#include "ICMP/IcmpMessage.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vigil {

enum class EchoSocketKind { Datagram, Raw };

// Which sockets the echo service may use: an ICMP datagram socket, where
// the system allows it, before a raw socket; or the raw socket alone.
enum class EchoSocketChoice { DatagramFirst, RawOnly };

// Neither socket could be opened; the text gives the system's reasons.
class EchoServiceUnavailable : public Error {
public:
    using Error::Error;
};

// The ICMP echo service: one socket for the whole life of the object, one
// request at a time, each answered by its own reply or by nothing.
class EchoSocket {
public:
    explicit EchoSocket(EchoSocketChoice choice);
    ~EchoSocket();
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;

    EchoSocketKind Kind() const { return kind_; }

    // Sends one echo request carrying data to destination (network order)
    // and waits at most timeOut for its reply. On a reply, fills reply and
    // returns true; false when no reply came or the request could not be sent.
    bool SendEcho(std::uint32_t destination, std::span<const std::uint8_t> data,
                  const IpOptionInformation& options, EchoReply& reply, std::chrono::milliseconds timeOut);

private:
    using Clock = std::chrono::steady_clock;
    struct Received {
        icmp::Verdict verdict = icmp::Verdict::Unrelated;
        std::span<const std::uint8_t> message;
        std::uint32_t source = 0;
        Clock::time_point arrived;
    };

    bool ApplyOptions(const IpOptionInformation& options);
    bool Send(std::uint32_t destination, const icmp::EchoMatch& match, std::span<const std::uint8_t> data);
    Received AwaitReply(const icmp::EchoMatch& match, Clock::time_point deadline);
    Received ReadPending(const icmp::EchoMatch& match, Clock::time_point deadline);
    bool ReadPacket(Received& packet);
    // Reads the errors queued on a ping socket until one quotes the request
    // of match; without match, reads them all.
    bool ReadQueuedError(const icmp::EchoMatch* match);
    void Drain();

    int fd_ = -1;
    EchoSocketKind kind_ = EchoSocketKind::Datagram;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    IpOptionInformation applied_;
    bool optionsApplied_ = false;
    std::vector<std::uint8_t> request_;
    std::vector<std::uint8_t> incoming_;
};

}  // namespace vigil
