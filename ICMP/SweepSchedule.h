#pragma once

#include "ICMP/EchoTransport.h"
#include "ICMP/SweepPlan.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vigil {

// A host's address as the names known now give it.
struct HostTarget {
    enum class State { Pending, Found, NotFound };
    State state = State::Pending;
    IpAddress address;
    // The name a probe reports: the canonical name, a reverse name, or
    // NameUnavailable.
    std::string name;
};

// Where the schedule finds hosts' addresses; it never waits for a lookup.
class TargetSource {
public:
    virtual ~TargetSource() = default;
    virtual HostTarget Target(const std::string& text, bool resolve) = 0;
};

// The timing of the sweeps, on one thread, told the time at every call so
// that it runs on any clock. Each sweep sends one request to every host of
// its plan, whatever the host still has in flight, at least Spacing apart;
// it begins when offered, but not before the previous sweep's requests have
// all been sent. The plan's n-th host has its slot n Slots after the sweep
// began and is sent then, or, after a late wake-up, as soon as Spacing
// allows: the lateness is made up over the next requests, so that each
// host keeps its place in the sweep and is probed once an interval however
// busy the machine. A host with requests in flight is sent no sooner than
// its last request plus its sweep's interval, and one with MostInFlight of
// them is passed over until one has ended, so that a threshold of minutes
// cannot fill the sockets. Each request has its own sequence and waits
// until its send time plus the threshold of its own sweep; only a reply or
// an error that quotes a request in flight, from its destination, before
// its deadline, ends it early. An answer counts at once; a failure counts
// for the host's Tries, row and alarm only if no request sent after it has
// been answered, so that a host that answers is never counted as failing.
// A host whose name is still being looked up at its turn is told as such
// and sent as soon as the name is known, and its sweep's mark waits for
// it; so does a TCP host while no descriptor is free. A host written as
// host:port gets a TCP connection request instead of an echo request, on
// the same terms.
class SweepSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration Spacing = std::chrono::milliseconds(1);
    // A tenth more than Spacing: room to make up lost time.
    static constexpr Clock::duration Slot = Spacing + Spacing / 10;
    // The requests that one host may have in flight at once.
    static constexpr int MostInFlight = 16;
    using Sink = std::function<void(SweepResult result)>;

    SweepSchedule(EchoTransport& transport, TargetSource& targets, Sink sink);

    // The date that results give for a request sent at a steady time.
    std::function<std::chrono::system_clock::time_point(Clock::time_point)> WallTime;

    // The plan for the next sweep; a newer offer replaces one not yet begun.
    void Offer(SweepPlan plan, Clock::time_point now);
    // Forgets every sweep and request: no result of theirs comes any more.
    void Stop();
    // Ends the request that the arrival answers, if any.
    void Receive(const EchoArrival& arrival);
    // Ends the requests that the arrivals answer, in the order they came,
    // each after the requests whose deadline came before it: arrivals read
    // late are counted as they came.
    void ReceiveAll(std::vector<EchoArrival> arrivals);
    // Ends the requests whose deadline has come, then sends what is due.
    void Advance(Clock::time_point now);
    // When Advance has something to do next; nothing while idle.
    std::optional<Clock::time_point> NextWake() const;

    std::size_t InFlight() const { return inFlight_.size(); }

private:
    struct Request {
        std::uint64_t id;
        std::uint64_t sweep;
        HostKey key;
        IpAddress destination;
        std::uint16_t port;  // a TCP connection request's; 0 for an echo request
        std::string name;
        Clock::time_point sent;
        Clock::time_point deadline;
    };
    struct Sweep {
        std::uint64_t id;
        SweepPlan plan;
        Clock::time_point began;
        std::size_t next = 0;
    };
    // A host whose turn came while its name was being looked up, with the
    // sweep it belongs to and that sweep's settings.
    struct AwaitedHost {
        SweepHost host;
        std::string lookedUp;  // the name or address in the host's text
        std::uint16_t port;    // a TCP target's port; 0 for echo
        std::uint64_t sweep;
        bool resolve;
        std::chrono::milliseconds threshold;
        std::chrono::milliseconds interval;
    };
    // How often hosts that wait for their names ask again.
    static constexpr Clock::duration NamePoll = std::chrono::milliseconds(10);
    // A host with requests in flight.
    struct HostState {
        int inFlight = 0;
        Clock::time_point nextTurn{};  // its last request plus that sweep's interval
        // When the latest of its answered requests was sent.
        std::optional<Clock::time_point> answeredSent;
    };
    enum class Attempt { Done, NamePending, NoDescriptor };
    // A request's deadline, its id and its sequence.
    using DeadlineEntry = std::tuple<Clock::time_point, std::uint64_t, std::uint16_t>;

    EchoTransport& transport_;
    TargetSource& targets_;
    Sink sink_;
    std::unordered_map<std::uint16_t, Request> inFlight_;  // by sequence
    std::unordered_map<HostKey, HostState> hosts_;  // those with requests in flight
    std::priority_queue<DeadlineEntry, std::vector<DeadlineEntry>, std::greater<>> deadlines_;
    std::map<std::uint64_t, int> openRequests_;  // of sweeps whose sends have ended
    std::optional<Sweep> sending_;
    std::optional<std::pair<SweepPlan, Clock::time_point>> offered_;
    std::vector<AwaitedHost> awaited_;
    std::optional<Clock::time_point> lastSend_;
    Clock::time_point lastAdvance_{};
    std::uint16_t nextSequence_ = 0;
    std::uint64_t requestCount_ = 0;
    std::uint64_t sweepCount_ = 0;

    // Ends the requests whose deadline is before (or, inclusive, at) the time.
    void Expire(Clock::time_point now, bool inclusive = true);
    // Drops the deadlines of requests that have ended from the top.
    void DropEndedDeadlines();
    const Request* AwaitingAnswer(std::uint64_t id, std::uint16_t sequence) const;
    void BeginOffered(Clock::time_point now);
    std::optional<Clock::time_point> NextSendTime() const;
    void SendNext(Clock::time_point now);
    bool SendAwaited(Clock::time_point now);
    Attempt TrySend(const AwaitedHost& host, Clock::time_point now);
    bool Waiting(HostKey key) const;
    bool SendTo(const AwaitedHost& request, const HostTarget& target, Clock::time_point now);
    ConnectStart SendRequest(const AwaitedHost& host, const IpAddress& address, std::uint16_t sequence);
    std::uint16_t FreeSequence();
    void Report(HostKey key, EchoOutcome outcome, Clock::time_point sent, bool counted = true);
    void Finish(std::uint16_t sequence, EchoOutcome outcome);
    void EndSends();
    void CloseRequest(std::uint64_t sweep);
};

}  // namespace vigil
