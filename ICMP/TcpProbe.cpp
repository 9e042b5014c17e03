/*
 * Probes one TCP target. It resolves the host, starts a connection through Connect, waits on the
 * socket for writability until a single deadline, and maps the TcpConnection answer to an
 * EchoOutcome. Connect measures both the deadline and the elapsed time from the connection's Sent
 * time, so the two share one start.
 */
#include "ICMP/TcpProbe.h"

#include "ICMP/DeadlinePoll.h"
#include "ICMP/Resolver.h"
#include "ICMP/RoundTripTime.h"
#include "ICMP/TcpConnection.h"

#include <poll.h>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;

using Answer = TcpConnection::Answer;

// The result of one connection attempt. The default, None with zero elapsed time, is what every
// time-out returns.
struct Attempt {
    Answer answer = Answer::None;
    Clock::duration elapsed{};
};

Attempt Connect(const IpAddress& host, std::uint16_t port, std::chrono::milliseconds timeOut)
{
    const TcpConnection connection(host, port);
    const Answer answer = connection.Started();
    // An answer given at once, established or reset, needs no wait. Its time runs from the request
    // to now.
    if (answer != Answer::Pending) return {answer, Clock::now() - connection.Sent()};
    const Clock::time_point deadline = connection.Sent() + timeOut;
    if (!WaitReady(connection.Descriptor(), POLLOUT, deadline)) return {};
    const Clock::time_point answered = Clock::now();
    // Readiness seen after the deadline still counts as no answer. For example, with a timeOut of
    // 1000 ms, a connection noticed 1003 ms after Sent gives None.
    if (answered > deadline) return {};
    return {connection.Finished(), answered - connection.Sent()};
}

}  // namespace

EchoOutcome ProbeTcp(const TcpTarget& target, std::chrono::milliseconds timeOut, std::atomic<bool>& lookingUp)
{
    const std::string written = TcpTargetText(target.host, target.port);
    const auto found = ResolveProbeHost(target.host, lookingUp);
    if (!found) return {false, 0, written, EchoStatus::HostNotResolved, 0};
    const Attempt attempt = Connect(found->address, target.port, timeOut);
    switch (attempt.answer) {
    case Answer::Established: {
        // The reported name is the resolved official name with the port, or NameUnavailable itself
        // when the resolver found no name.
        const bool named = found->officialName != NameUnavailable;
        return {true, WholeMilliseconds(attempt.elapsed),
                named ? TcpTargetText(found->officialName, target.port) : NameUnavailable, EchoStatus::None,
                WholeMicroseconds(attempt.elapsed)};
    }
    // Any attempt that neither connected nor was reset, including a time-out, ends as NoEchoReply.
    case Answer::Reset: return {false, 0, written, EchoStatus::ConnectionRefused, 0};
    case Answer::Pending:
    case Answer::None: break;
    }
    return {false, 0, written, EchoStatus::NoEchoReply, 0};
}

}  // namespace vigil
