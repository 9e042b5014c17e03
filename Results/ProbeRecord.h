#pragma once

// Every probe's outcome as the results' listeners hear it (the results
// store, the metrics), and the monitor's changes that end what they track.
#include "ICMP/EchoProbe.h"
#include "ICMP/SweepPlan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vigil {

using WallClock = std::chrono::system_clock;

// One request's outcome, with the host as it stood when it ended.
struct ProbeRecord {
    HostKey key = 0;
    // The address as the user typed it: its text at Start, never the name
    // that Resolve writes over it.
    std::string address;
    // The name that Resolve shows, empty without.
    std::string name;
    std::string location;
    std::string description;
    std::string comment;
    bool tcp = false;
    WallClock::time_point sent{};
    bool replied = false;
    std::uint32_t microseconds = 0;  // the round-trip time, when replied
    EchoStatus status = EchoStatus::None;
    // The failure's text ("No response from", ...), empty for an answer.
    std::string reason;
    // Whether this outcome counts for the host's row: Tries, its colour
    // and the alarm. Every outcome is heard, counted or not.
    bool counted = true;
    // This failure raised the host's alarm.
    bool alarm = false;
};

// Why monitoring, or the tracking of one host, ended.
enum class TrackingEnd { Stop, Exit, Cleared, AddressEdited, Paused };

// Hears every outcome of both cycles, on the window's thread, in the order
// the monitor writes them to the rows. A listener never throws and never
// waits for a disk or a peer.
class OutcomeListener {
public:
    virtual ~OutcomeListener() = default;
    virtual void ProbeEnded(const ProbeRecord& record) = 0;
    // Start: the hosts the run probes, keyed, with their typed addresses.
    virtual void MonitoringStarted(WallClock::time_point /*at*/, const std::vector<SweepHost>& /*hosts*/) {}
    // Stop, Exit, a signal's end or the session's end.
    virtual void MonitoringEnded(WallClock::time_point /*at*/, TrackingEnd /*why*/) {}
    // One host leaves the table (Clear, an edited address) or is set aside.
    virtual void HostEnded(HostKey /*key*/, WallClock::time_point /*at*/, TrackingEnd /*why*/) {}
    // A host set aside (TrackingEnd::Paused) is probed again from its next
    // turn on: resumed by the user or at its pause's end.
    virtual void HostResumed(HostKey /*key*/, WallClock::time_point /*at*/) {}
    // A press of start/stop (or a silence) acknowledged every alarm.
    virtual void AlarmsSilenced() {}
};

// The listeners of one monitor, told in the order they were added.
class OutcomeListeners {
public:
    void Add(OutcomeListener* listener) { listeners_.push_back(listener); }
    void Remove(OutcomeListener* listener) { std::erase(listeners_, listener); }

    template <typename Call>
    void Tell(Call call) const
    {
        for (OutcomeListener* listener : listeners_) call(*listener);
    }

private:
    std::vector<OutcomeListener*> listeners_;
};

}  // namespace vigil
