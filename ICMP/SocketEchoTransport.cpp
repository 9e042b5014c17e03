#include "ICMP/SocketEchoTransport.h"

#include "ICMP/DeadlinePoll.h"
#include "ICMP/EchoSocket.h"

#include <poll.h>
#include <sys/socket.h>

namespace vigil {
namespace {

// What one echo reply of 56 data bytes costs a receive buffer, the
// kernel's bookkeeping included, with room to spare: 256 replies filled the
// default 212,992 bytes of a ping socket.
constexpr int ReplyBufferBytes = 1024;

// The kernel doubles what it is asked for, for its bookkeeping, and caps
// the request at rmem_max. A smaller buffer is no failure: a sweep then
// loses the replies that overflow it.
void HoldReplies(const EchoSocket& socket, int replies)
{
    const int asked = replies * ReplyBufferBytes / 2;
    ::setsockopt(socket.Descriptor(), SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);
}

// Each datagram then carries when the system received it, so that one read
// late keeps its time.
bool StampArrivals(const EchoSocket& socket)
{
    const int on = 1;
    return ::setsockopt(socket.Descriptor(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

}  // namespace

SocketEchoTransport::SocketEchoTransport(EchoSocket& ipv4, EchoSocket* ipv6, std::span<const std::uint8_t> data,
                                         const IpOptionInformation& options)
    : ipv4_(ipv4), ipv6_(ipv6), data_(data.begin(), data.end()), options_(options), emptyAt_(Clock::now())
{
    HoldReplies(ipv4_, QueuedReplies);
    if (ipv6_) HoldReplies(*ipv6_, QueuedReplies);
    stamped_ = StampArrivals(ipv4_) && (!ipv6_ || StampArrivals(*ipv6_));
}

bool SocketEchoTransport::Send(const IpAddress& destination, std::uint16_t sequence)
{
    EchoSocket* socket = SocketOf(destination.family);
    if (!socket) return false;
    used_[destination.family == IpFamily::V6 ? 1 : 0] = true;
    return socket->SendRequest(destination, sequence, data_, options_);
}

ConnectStart SocketEchoTransport::Connect(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence)
{
    return connections_.Start(destination, port, sequence);
}

void SocketEchoTransport::Abandon(std::uint16_t sequence)
{
    connections_.Abandon(sequence);
}

// A ping socket's queued error wakes the poll as POLLERR, whatever it asks
// for; so does a connection request's. When the poll ran and asked for
// replies, a socket is read only when it found it ready: a wake-up for a
// send slot or the wake-up alone then costs the one poll. Otherwise (it
// asked for errors alone, or none ran: a connection's answer waits, the
// deadline has passed) each socket that a request went out on is read
// without a look first, which would cost as much as a read that finds
// nothing.
std::vector<EchoArrival> SocketEchoTransport::Wait(Clock::time_point deadline, int wakeFd, ReplyWake replies)
{
    const Clock::time_point began = Clock::now();
    const short echoEvents = replies == ReplyWake::AtEnd && stamped_ ? 0 : POLLIN;
    descriptors_.assign({
        {ipv4_.Descriptor(), echoEvents, 0},
        {ipv6_ ? ipv6_->Descriptor() : -1, echoEvents, 0},
        {wakeFd, POLLIN, 0},
    });
    constexpr std::size_t EchoDescriptors = 2;
    sequences_.clear();
    connections_.AddDescriptors(descriptors_, sequences_);
    const int ready = PollUntil(descriptors_, connections_.AnswerWaiting() ? Clock::now() : deadline);
    const bool told = ready > 0 && echoEvents != 0;
    std::vector<EchoArrival> arrivals;
    const auto read = [&](EchoSocket& socket, const pollfd& polled, bool used) {
        if (polled.revents || (!told && used)) socket.ReadArrivals(arrivals, polled.revents & POLLERR, emptyAt_);
    };
    read(ipv4_, descriptors_[0], used_[0]);
    if (ipv6_) read(*ipv6_, descriptors_[1], used_[1]);
    emptyAt_ = began;
    connections_.ReadAnswers(std::span(descriptors_).subspan(EchoDescriptors + 1), sequences_, arrivals);
    return arrivals;
}

EchoSocket* SocketEchoTransport::SocketOf(IpFamily family) const
{
    return family == IpFamily::V6 ? ipv6_ : &ipv4_;
}

}  // namespace vigil
