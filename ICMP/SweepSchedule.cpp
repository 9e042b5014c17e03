#include "ICMP/SweepSchedule.h"

#include "ICMP/RoundTripTime.h"
#include "ICMP/TcpTarget.h"

#include <algorithm>

namespace vigil {
namespace {

using Clock = SweepSchedule::Clock;

std::chrono::system_clock::time_point SystemWallTime(Clock::time_point at)
{
    const auto ago = std::chrono::duration_cast<std::chrono::system_clock::duration>(Clock::now() - at);
    return std::chrono::system_clock::now() - ago;
}

}  // namespace

SweepSchedule::SweepSchedule(EchoTransport& transport, TargetSource& targets, Sink sink)
    : WallTime(SystemWallTime), transport_(transport), targets_(targets), sink_(std::move(sink))
{
}

void SweepSchedule::Offer(SweepPlan plan, Clock::time_point now)
{
    // In the order of their keys, which sorting the table leaves alone, so
    // that each host keeps its place from sweep to sweep.
    if (!std::ranges::is_sorted(plan.hosts, {}, &SweepHost::key)) std::ranges::stable_sort(plan.hosts, {}, &SweepHost::key);
    offered_.emplace(std::move(plan), now);
}

void SweepSchedule::Stop()
{
    for (const auto& [sequence, request] : inFlight_)
        if (request.port != 0) transport_.Abandon(sequence);
    inFlight_.clear();
    hosts_.clear();
    deadlines_ = {};
    openRequests_.clear();
    sending_.reset();
    offered_.reset();
    awaited_.clear();
    lastSend_.reset();
}

void SweepSchedule::Receive(const EchoArrival& arrival)
{
    using Kind = EchoArrival::Kind;
    if (!arrival.checksPassed) return;
    const auto found = inFlight_.find(arrival.sequence);
    if (found == inFlight_.end()) return;
    const Request& request = found->second;
    if (arrival.source != request.destination || arrival.arrived < request.sent || arrival.arrived > request.deadline)
        return;
    // An echo request is answered only on the echo sockets, a connection
    // request only by its own connection.
    const bool overTcp = arrival.kind == Kind::Connected || arrival.kind == Kind::Refused || arrival.kind == Kind::Unanswered;
    if (overTcp != (request.port != 0)) return;
    EchoOutcome outcome{false, 0, request.name, EchoStatus::NoEchoReply, 0};
    if (arrival.kind == Kind::Reply || arrival.kind == Kind::Connected)
        outcome = {true, WholeMilliseconds(arrival.arrived - request.sent), request.name, EchoStatus::None,
                   WholeMicroseconds(arrival.arrived - request.sent)};
    else if (arrival.kind == Kind::Refused)
        outcome.status = EchoStatus::ConnectionRefused;
    Finish(arrival.sequence, std::move(outcome));
}

void SweepSchedule::ReceiveAll(std::vector<EchoArrival> arrivals)
{
    // Each socket's come in order; sorting costs a buffer.
    if (!std::ranges::is_sorted(arrivals, {}, &EchoArrival::arrived))
        std::ranges::stable_sort(arrivals, {}, &EchoArrival::arrived);
    for (const EchoArrival& arrival : arrivals) {
        Expire(arrival.arrived, false);
        Receive(arrival);
    }
    DropEndedDeadlines();
}

void SweepSchedule::Advance(Clock::time_point now)
{
    Expire(now);
    lastAdvance_ = now;
    for (;;) {
        if (!sending_) BeginOffered(now);
        if (SendAwaited(now)) continue;
        const auto at = NextSendTime();
        if (!at || *at > now) break;
        SendNext(now);
    }
    DropEndedDeadlines();
}

std::optional<Clock::time_point> SweepSchedule::NextWake() const
{
    std::optional<Clock::time_point> wake = NextSendTime();
    const auto earlier = [&wake](Clock::time_point at) { if (!wake || at < *wake) wake = at; };
    if (!deadlines_.empty()) earlier(std::get<0>(deadlines_.top()));
    if (!sending_ && offered_) earlier(offered_->second);
    if (!awaited_.empty()) earlier(std::max(lastAdvance_ + NamePoll, lastSend_.value_or(Clock::time_point{}) + Spacing));
    return wake;
}

// A reply that came at its deadline still counts (Receive), so the
// requests that it may answer end only before it.
void SweepSchedule::Expire(Clock::time_point now, bool inclusive)
{
    while (!deadlines_.empty()) {
        const auto [deadline, id, sequence] = deadlines_.top();
        if (deadline > now || (!inclusive && deadline == now)) return;
        deadlines_.pop();
        if (const Request* request = AwaitingAnswer(id, sequence))
            Finish(sequence, {false, 0, request->name, EchoStatus::NoEchoReply});
    }
}

// A request answered leaves its deadline behind: it would wake the thread
// for nothing.
void SweepSchedule::DropEndedDeadlines()
{
    while (!deadlines_.empty()) {
        const auto [deadline, id, sequence] = deadlines_.top();
        if (AwaitingAnswer(id, sequence)) return;
        deadlines_.pop();
    }
}

// The request of a deadline, while it is still in flight: its sequence may
// have gone to a later request since.
const SweepSchedule::Request* SweepSchedule::AwaitingAnswer(std::uint64_t id, std::uint16_t sequence) const
{
    const auto found = inFlight_.find(sequence);
    return found != inFlight_.end() && found->second.id == id ? &found->second : nullptr;
}

void SweepSchedule::BeginOffered(Clock::time_point now)
{
    if (!offered_) return;
    sending_ = Sweep{++sweepCount_, std::move(offered_->first), now};
    offered_.reset();
    openRequests_[sending_->id] = 0;
    if (sending_->plan.hosts.empty()) EndSends();
}

std::optional<Clock::time_point> SweepSchedule::NextSendTime() const
{
    if (!sending_) return std::nullopt;
    Clock::time_point at = sending_->began + static_cast<Clock::rep>(sending_->next) * Slot;
    if (lastSend_) at = std::max(at, *lastSend_ + Spacing);
    // Only a request still in flight holds its host back until its turn:
    // waiting for the turn of a host whose requests have ended would add
    // the thread's lateness at each wake to the next sweep, sweep after sweep.
    const auto host = hosts_.find(sending_->plan.hosts[sending_->next].key);
    if (host != hosts_.end()) at = std::max(at, host->second.nextTurn);
    return at;
}

void SweepSchedule::SendNext(Clock::time_point now)
{
    const SweepHost host = sending_->plan.hosts[sending_->next++];
    if (!Waiting(host.key)) {
        const SweepPlan& plan = sending_->plan;
        const auto tcp = ParseTcpTarget(host.text);
        const AwaitedHost turn{host,         LookedUpText(host.text), tcp ? tcp->port : std::uint16_t{0},
                               sending_->id, plan.resolve,            plan.threshold,
                               plan.interval};
        ++openRequests_[sending_->id];
        const Attempt attempt = TrySend(turn, now);
        if (attempt != Attempt::Done) awaited_.push_back(turn);
        if (attempt == Attempt::NamePending) sink_(SweepResult::NameUnknown(host.key));
    }
    if (sending_->next == sending_->plan.hosts.size()) EndSends();
}

// Sends the first waiting host whose name is now known, or reports it not
// found; false when none is ready or the spacing holds it back.
bool SweepSchedule::SendAwaited(Clock::time_point now)
{
    if (lastSend_ && now < *lastSend_ + Spacing) return false;
    bool descriptorsOut = false;
    for (auto waiting = awaited_.begin(); waiting != awaited_.end(); ++waiting) {
        // Once one connection request found no descriptor, none will.
        if (descriptorsOut && waiting->port != 0) continue;
        const Attempt attempt = TrySend(*waiting, now);
        descriptorsOut = descriptorsOut || attempt == Attempt::NoDescriptor;
        if (attempt != Attempt::Done) continue;
        awaited_.erase(waiting);
        return true;
    }
    return false;
}

// Sends the host its request, or reports its name not found or its request
// failed; otherwise it must wait, for its name or for a descriptor.
SweepSchedule::Attempt SweepSchedule::TrySend(const AwaitedHost& host, Clock::time_point now)
{
    const HostTarget target = targets_.Target(host.lookedUp, host.resolve);
    if (target.state == HostTarget::State::Pending) return Attempt::NamePending;
    if (target.state == HostTarget::State::NotFound)
        Report(host.host.key, {false, 0, host.host.text, EchoStatus::HostNotResolved, 0}, now);
    else if (!SendTo(host, target, now))
        return Attempt::NoDescriptor;
    CloseRequest(host.sweep);
    return Attempt::Done;
}

bool SweepSchedule::Waiting(HostKey key) const
{
    const auto host = hosts_.find(key);
    return (host != hosts_.end() && host->second.inFlight >= MostInFlight) ||
           std::any_of(awaited_.begin(), awaited_.end(), [key](const AwaitedHost& host) { return host.host.key == key; });
}

// False when no descriptor was free for a connection request: nothing was
// sent and nothing reported.
bool SweepSchedule::SendTo(const AwaitedHost& host, const HostTarget& target, Clock::time_point now)
{
    const HostKey key = host.host.key;
    const std::uint16_t sequence = FreeSequence();
    const ConnectStart started = SendRequest(host, target.address, sequence);
    if (started == ConnectStart::NoDescriptor) return false;
    lastSend_ = now;
    // A TCP target reports its name with its port, as the cell writes it.
    const bool named = target.name != NameUnavailable && host.port != 0;
    const std::string name = named ? TcpTargetText(target.name, host.port) : target.name;
    if (started == ConnectStart::Failed) {
        Report(key, {false, 0, name, EchoStatus::NoEchoReply}, now);
        return true;
    }
    const auto deadline = now + std::max(host.threshold, std::chrono::milliseconds(0));
    const Request request{++requestCount_, host.sweep, key, target.address, host.port, name, now, deadline};
    inFlight_.emplace(sequence, request);
    HostState& state = hosts_[key];
    ++state.inFlight;
    state.nextTurn = now + host.interval;
    deadlines_.emplace(deadline, request.id, sequence);
    ++openRequests_[request.sweep];
    return true;
}

ConnectStart SweepSchedule::SendRequest(const AwaitedHost& host, const IpAddress& address, std::uint16_t sequence)
{
    if (host.port != 0) return transport_.Connect(address, host.port, sequence);
    return transport_.Send(address, sequence) ? ConnectStart::Made : ConnectStart::Failed;
}

std::uint16_t SweepSchedule::FreeSequence()
{
    while (inFlight_.contains(nextSequence_)) ++nextSequence_;
    return nextSequence_++;
}

void SweepSchedule::Report(HostKey key, EchoOutcome outcome, Clock::time_point sent, bool counted)
{
    sink_({key, std::move(outcome), WallTime(sent), false, counted});
}

void SweepSchedule::Finish(std::uint16_t sequence, EchoOutcome outcome)
{
    const Request request = inFlight_.extract(sequence).mapped();
    if (request.port != 0) transport_.Abandon(sequence);
    const auto host = hosts_.find(request.key);
    HostState& state = host->second;
    bool counted = true;
    if (outcome.replied)
        state.answeredSent = std::max(state.answeredSent.value_or(request.sent), request.sent);
    else
        counted = !state.answeredSent || *state.answeredSent < request.sent;
    if (--state.inFlight == 0) hosts_.erase(host);
    Report(request.key, std::move(outcome), request.sent, counted);
    CloseRequest(request.sweep);
}

void SweepSchedule::EndSends()
{
    const std::uint64_t id = sending_->id;
    sending_.reset();
    if (openRequests_[id] == 0) {
        openRequests_.erase(id);
        sink_(SweepResult::Complete());
    }
}

void SweepSchedule::CloseRequest(std::uint64_t sweep)
{
    const auto open = openRequests_.find(sweep);
    if (open == openRequests_.end() || --open->second > 0) return;
    if (sending_ && sending_->id == sweep) return;
    openRequests_.erase(open);
    sink_(SweepResult::Complete());
}

}  // namespace vigil
