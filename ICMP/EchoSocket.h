#pragma once

#include "Common/Errors.h"
#include "ICMP/EchoReply.h"
#include "ICMP/EchoMessage.h"
#include "ICMP/EchoTransport.h"
#include "ICMP/IpAddress.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/socket.h>
#include <vector>

namespace vigil {

// The socket an echo service opened: an ICMP datagram ("ping") socket,
// whose identifier the kernel chooses and which reports errors through its
// error queue, or a raw socket, which sees the ICMP messages of the whole
// system and keeps the echo service's through its filter.
enum class EchoSocketKind { Datagram, Raw };

// Which sockets the echo service may use: an ICMP datagram socket, where
// the system allows it, before a raw socket; or the raw socket alone.
enum class EchoSocketChoice { DatagramFirst, RawOnly };

// Neither socket could be opened; the text gives the system's reasons.
class EchoServiceUnavailable : public Error {
public:
    using Error::Error;
};

struct EchoFamily;

// The ICMP echo service of one address family (ICMPv6 for IPv6): one
// socket for the whole life of the object. SendEcho sends one request at a
// time, answered by its own reply or by nothing; SendRequest and
// ReadArrivals keep many in flight.
class EchoSocket {
public:
    explicit EchoSocket(EchoSocketChoice choice, IpFamily family = IpFamily::V4);
    ~EchoSocket();
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;

    EchoSocketKind Kind() const { return kind_; }

    // Sends one echo request carrying data to destination, an address of
    // this socket's family, and waits at most timeOut for its reply. On a
    // reply, fills reply and returns true; false when no reply came or the
    // request could not be sent.
    bool SendEcho(const IpAddress& destination, std::span<const std::uint8_t> data,
                  const IpOptionInformation& options, EchoReply& reply, std::chrono::milliseconds timeOut);

    // For many requests in flight at once (SocketEchoTransport), which
    // SendEcho must not interleave with: it reads away whatever is queued.
    // The descriptor to poll, and the identifier of every request.
    int Descriptor() const { return fd_; }
    std::uint16_t Identifier() const { return identifier_; }
    // Sends the request of sequence to destination without waiting.
    bool SendRequest(const IpAddress& destination, std::uint16_t sequence, std::span<const std::uint8_t> data,
                     const IpOptionInformation& options);
    // Reads everything queued, without waiting, and adds to arrivals the
    // replies and the errors that quote one of our requests, each with when
    // the system received it (SO_TIMESTAMPNS, which the caller turns on).
    // errorQueued: the poll found an error queued (POLLERR). emptyAt: when
    // the socket was last found empty, or earlier.
    using Clock = std::chrono::steady_clock;
    void ReadArrivals(std::vector<EchoArrival>& arrivals, bool errorQueued, Clock::time_point emptyAt);

private:
    // Room for the datagrams that one recvmmsg takes: a reply to our
    // request, or an error quoting one, fits in Room bytes with room to spare.
    class ReceiveBatch {
    public:
        static constexpr std::size_t Size = 16;
        static constexpr std::size_t Room = 2048;
        ReceiveBatch();
        // What recvmmsg returns, without waiting: a count of headers, or -1.
        int Read(int fd);
        std::span<const std::uint8_t> Bytes(int i) const;
        std::array<mmsghdr, Size> headers{};
    private:
        std::vector<std::uint8_t> bytes_;
        std::vector<std::uint8_t> control_;
        std::array<sockaddr_in6, Size> from_{};
        std::array<iovec, Size> data_{};
    };
    struct Received {
        icmp::Verdict verdict = icmp::Verdict::Unrelated;
        std::span<const std::uint8_t> message;
        IpAddress source;
        IpAddress destination;  // our own address, for the ICMPv6 checksum
        Clock::time_point arrived;
    };
    // An error that a ping socket queued: the start of the request it
    // quotes and where that went.
    struct QueuedError {
        bool echoError = false;  // destination unreachable or time exceeded
        std::span<const std::uint8_t> quoted;
        IpAddress destination;
        Clock::time_point arrived;
    };

    bool ApplyOptions(const IpOptionInformation& options);
    bool Send(const EchoId& id, std::span<const std::uint8_t> data, int flags = 0);
    Received AwaitReply(const EchoId& id, Clock::time_point deadline);
    Received ReadPending(const EchoId& id, Clock::time_point deadline);
    bool ReadPacket(Received& packet);
    Received ToReceived(msghdr& header, std::span<const std::uint8_t> bytes, Clock::time_point arrived) const;
    // Reads the errors queued on a ping socket until one quotes the request
    // of id; without id, reads them all.
    bool ReadQueuedError(const EchoId* id);
    bool ReadError(QueuedError& error, Clock::time_point emptyAt);
    void ReadQueuedErrors(std::vector<EchoArrival>& arrivals, Clock::time_point emptyAt);
    std::optional<EchoArrival> ArrivalOf(const Received& packet) const;
    std::optional<EchoArrival> ArrivalOf(const QueuedError& error) const;
    void Drain();

    const EchoFamily* family_;
    int fd_ = -1;
    EchoSocketKind kind_ = EchoSocketKind::Datagram;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
    IpOptionInformation applied_;
    bool optionsApplied_ = false;
    std::vector<std::uint8_t> request_;
    std::vector<std::uint8_t> incoming_;
    std::unique_ptr<ReceiveBatch> batch_;
};

}  // namespace vigil
