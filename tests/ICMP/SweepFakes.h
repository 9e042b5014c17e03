#pragma once

#include "ICMP/EchoTransport.h"
#include "ICMP/Resolver.h"
#include "ICMP/SweepSchedule.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <poll.h>

namespace vigil::test {

using namespace std::chrono_literals;
using SweepClock = SweepSchedule::Clock;

// A network on a clock the test moves: each request is recorded, and its
// host answers after its delay or never.
class FakeNetwork : public EchoTransport {
public:
    struct Sent {
        SweepClock::time_point at;
        IpAddress to;
        std::uint16_t sequence;
        std::uint16_t port = 0;  // a connection request's
    };
    SweepClock::time_point now{};
    std::vector<Sent> sent;
    std::map<std::string, std::chrono::milliseconds> replyAfter;  // by address text; others are silent
    // The requests to an address that get no reply, by their place among
    // its requests (0 the first).
    std::map<std::string, std::set<std::size_t>> dropped;
    // How a connection request to an address is answered, after replyAfter.
    std::map<std::string, EchoArrival::Kind> tcpAnswer;
    std::multimap<SweepClock::time_point, EchoArrival> arriving;
    std::vector<std::uint16_t> abandoned;

    bool Send(const IpAddress& destination, std::uint16_t sequence) override
    {
        const std::string address = AddressText(destination);
        const auto drops = dropped.find(address);
        const bool drop = drops != dropped.end() && drops->second.contains(SentTo(address).size());
        sent.push_back({now, destination, sequence});
        const auto delay = replyAfter.find(address);
        if (delay != replyAfter.end() && !drop) {
            const auto at = now + delay->second;
            arriving.emplace(at, EchoArrival{EchoArrival::Kind::Reply, destination, 0, sequence, at, true});
        }
        return true;
    }
    // Connection requests that find no descriptor free, before any is made.
    int descriptorsOutFor = 0;

    ConnectStart Connect(const IpAddress& destination, std::uint16_t port, std::uint16_t sequence) override
    {
        if (descriptorsOutFor > 0) {
            --descriptorsOutFor;
            return ConnectStart::NoDescriptor;
        }
        sent.push_back({now, destination, sequence, port});
        const std::string address = AddressText(destination);
        const auto answer = tcpAnswer.find(address);
        if (answer != tcpAnswer.end()) {
            const auto at = now + replyAfter.at(address);
            arriving.emplace(at, EchoArrival{answer->second, destination, 0, sequence, at, true});
        }
        return ConnectStart::Made;
    }
    void Abandon(std::uint16_t sequence) override { abandoned.push_back(sequence); }
    std::vector<EchoArrival> Wait(Clock::time_point, int, ReplyWake) override { return {}; }

    std::vector<Sent> SentTo(const std::string& address) const
    {
        std::vector<Sent> to;
        for (const Sent& request : sent)
            if (AddressText(request.to) == address) to.push_back(request);
        return to;
    }
};

// Numeric hosts are found at once; a name is found only when the test says.
class FakeTargets : public TargetSource {
public:
    std::map<std::string, HostTarget> names;
    std::vector<std::string> asked;

    HostTarget Target(const std::string& text, bool) override
    {
        asked.push_back(text);
        if (const auto numeric = NumericTarget(text)) return {HostTarget::State::Found, *numeric, text};
        const auto found = names.find(text);
        return found != names.end() ? found->second : HostTarget{};
    }
};

// Sockets whose hosts answer at once, or never; the poll ends at the
// deadline or at the wake-up, as the real one does.
class InstantTransport : public EchoTransport {
public:
    explicit InstantTransport(bool answers) : answers_(answers) {}

    bool Send(const IpAddress& destination, std::uint16_t sequence) override
    {
        std::lock_guard lock(mutex_);
        ++sends_;
        if (answers_) arrived_.push_back({EchoArrival::Kind::Reply, destination, 0, sequence, Clock::now(), true});
        return true;
    }
    ConnectStart Connect(const IpAddress&, std::uint16_t, std::uint16_t) override { return ConnectStart::Failed; }
    void Abandon(std::uint16_t) override {}
    std::vector<EchoArrival> Wait(Clock::time_point deadline, int wakeFd, ReplyWake) override
    {
        {
            std::lock_guard lock(mutex_);
            ++waits_;
        }
        if (std::lock_guard lock(mutex_); !arrived_.empty()) return std::exchange(arrived_, {});
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wake{wakeFd, POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1000)));
        std::lock_guard lock(mutex_);
        return std::exchange(arrived_, {});
    }
    int Sends() const { std::lock_guard lock(mutex_); return sends_; }
    int Waits() const { std::lock_guard lock(mutex_); return waits_; }

private:
    bool answers_;
    mutable std::mutex mutex_;
    int sends_ = 0;
    int waits_ = 0;
    std::vector<EchoArrival> arrived_;
};

}  // namespace vigil::test
