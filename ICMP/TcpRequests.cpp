/*
 * Tracks the TCP connection requests of a sweep, keyed by sequence number. Start opens each
 * connection and either queues an immediate answer in answered_ or parks the connection in
 * waiting_. AddDescriptors lists the waiting sockets for a poll on POLLOUT, along with a parallel
 * vector of their sequences. ReadAnswers then turns the queued answers and the ready sockets into
 * EchoArrivals, removing each one it reports.
 */
#include "ICMP/TcpRequests.h"

namespace vigil {
namespace {

// Only an established connection or a reset counts as an answer; Pending and None both become
// Unanswered.
EchoArrival::Kind KindOf(TcpConnection::Answer answer)
{
    switch (answer) {
    case TcpConnection::Answer::Established: return EchoArrival::Kind::Connected;
    case TcpConnection::Answer::Reset: return EchoArrival::Kind::Refused;
    case TcpConnection::Answer::Pending:
    case TcpConnection::Answer::None: break;
    }
    return EchoArrival::Kind::Unanswered;
}

// Builds the arrival of one sequence with the given kind and time; the remaining fields are the
// same for every TCP arrival.
EchoArrival Answer(const IpAddress& destination, std::uint16_t sequence, TcpConnection::Answer answer,
                   TcpRequests::Clock::time_point at)
{
    return {KindOf(answer), destination, 0, sequence, at, true};
}

}  // namespace

ConnectStart TcpRequests::Start(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence)
{
    auto connection = std::make_unique<TcpConnection>(destination, port);
    // Having no descriptor is reported apart from other failures to open, so the caller can tell
    // the two ConnectStart results apart.
    if (connection->NoDescriptor()) return ConnectStart::NoDescriptor;
    if (connection->Descriptor() < 0) return ConnectStart::Failed;
    const TcpConnection::Answer answer = connection->Started();
    // An immediate answer is queued with the current time, and its connection is destroyed when
    // Start returns. A sequence that is already waiting is replaced, which destroys the earlier
    // request.
    if (answer != TcpConnection::Answer::Pending)
        answered_.push_back(Answer(destination, sequence, answer, Clock::now()));
    else
        waiting_[sequence] = {destination, std::move(connection)};
    return ConnectStart::Made;
}

void TcpRequests::Abandon(std::uint16_t sequence)
{
    // The sequence may sit in either container, so both are cleared; an unknown sequence is simply
    // ignored.
    waiting_.erase(sequence);
    std::erase_if(answered_, [sequence](const EchoArrival& arrival) { return arrival.sequence == sequence; });
}

void TcpRequests::AddDescriptors(std::vector<pollfd>& descriptors, std::vector<std::uint16_t>& sequences) const
{
    for (const auto& [sequence, request] : waiting_) {
        descriptors.push_back({request.connection->Descriptor(), POLLOUT, 0});
        sequences.push_back(sequence);
    }
}

void TcpRequests::ReadAnswers(std::span<const pollfd> polled, std::span<const std::uint16_t> sequences,
                              std::vector<EchoArrival>& arrivals)
{
    // Answers made during Start are handed over first, and only once.
    arrivals.insert(arrivals.end(), answered_.begin(), answered_.end());
    answered_.clear();
    const Clock::time_point now = Clock::now();
    // polled and sequences are matched by index, as AddDescriptors filled them, so sequences must
    // be at least as long as polled. Any nonzero revents, an error or hang-up included, ends the
    // request through Finished.
    for (std::size_t i = 0; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        const auto found = waiting_.find(sequences[i]);
        // A sequence abandoned after the descriptors were gathered is skipped.
        if (found == waiting_.end()) continue;
        // All requests ended in one call share the same time, now.
        arrivals.push_back(Answer(found->second.destination, sequences[i], found->second.connection->Finished(), now));
        waiting_.erase(found);
    }
}

}  // namespace vigil
