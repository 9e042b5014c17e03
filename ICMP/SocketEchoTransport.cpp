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

}  // namespace

SocketEchoTransport::SocketEchoTransport(EchoSocket& ipv4, EchoSocket* ipv6, std::span<const std::uint8_t> data,
                                         const IpOptionInformation& options)
    : ipv4_(ipv4), ipv6_(ipv6), data_(data.begin(), data.end()), options_(options)
{
    HoldReplies(ipv4_, QueuedReplies);
    if (ipv6_) HoldReplies(*ipv6_, QueuedReplies);
}

bool SocketEchoTransport::Send(const IpAddress& destination, std::uint16_t sequence)
{
    EchoSocket* socket = SocketOf(destination.family);
    return socket && socket->SendRequest(destination, sequence, data_, options_);
}

ConnectStart SocketEchoTransport::Connect(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence)
{
    return connections_.Start(destination, port, sequence);
}

void SocketEchoTransport::Abandon(std::uint16_t sequence)
{
    connections_.Abandon(sequence);
}

// A ping socket's queued error wakes the poll as POLLERR, which needs no
// asking; so does a connection request's. A socket is read only when the
// poll found it ready: a wake-up for a send slot or the wake-up alone then
// costs the one poll. The sockets start out marked ready, which a poll
// overwrites: when none runs (a connection's answer waits, the deadline has
// passed), both are read.
std::vector<EchoArrival> SocketEchoTransport::Wait(Clock::time_point deadline, int wakeFd)
{
    descriptors_.assign({
        {ipv4_.Descriptor(), POLLIN, POLLIN},
        {ipv6_ ? ipv6_->Descriptor() : -1, POLLIN, POLLIN},
        {wakeFd, POLLIN, 0},
    });
    constexpr std::size_t EchoDescriptors = 3;
    sequences_.clear();
    connections_.AddDescriptors(descriptors_, sequences_);
    PollUntil(descriptors_, connections_.AnswerWaiting() ? Clock::now() : deadline);
    std::vector<EchoArrival> arrivals;
    if (descriptors_[0].revents) ipv4_.ReadArrivals(arrivals);
    if (ipv6_ && descriptors_[1].revents) ipv6_->ReadArrivals(arrivals);
    connections_.ReadAnswers(std::span(descriptors_).subspan(EchoDescriptors), sequences_, arrivals);
    return arrivals;
}

EchoSocket* SocketEchoTransport::SocketOf(IpFamily family) const
{
    return family == IpFamily::V6 ? ipv6_ : &ipv4_;
}

}  // namespace vigil
