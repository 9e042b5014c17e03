#pragma once

#include "ICMP/EchoProbe.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vigil {

// A host of the monitor table as its owner names it: the key stays with the
// host while its row moves and changes when the host itself does.
using HostKey = std::uint64_t;

struct SweepHost {
    HostKey key = 0;
    std::string text;  // the address or name as typed
};

// Every host to probe in one sweep, with the settings the sweep keeps
// until its last request has ended.
struct SweepPlan {
    std::vector<SweepHost> hosts;
    std::chrono::milliseconds threshold{3000};
    std::chrono::milliseconds interval{1000};
    // Reverse names are looked up for numeric addresses.
    bool resolve = false;
};

// One host's reply or failure, or the mark that a sweep's results are all in,
// or the note that a host's turn came while its name was still unknown.
struct SweepResult {
    HostKey key = 0;
    EchoOutcome outcome;
    std::chrono::system_clock::time_point sent{};  // when its request went out
    bool sweepComplete = false;
    // Whether the outcome counts for the host's Tries, row and alarm: a
    // failure does not once a request sent after it has been answered.
    // Every outcome counts in the host's figures.
    bool counted = true;
    // The host's turn came before its name was known: no request was sent
    // and nothing is counted; the row only shows it.
    bool nameUnknown = false;

    static SweepResult Complete()
    {
        SweepResult mark;
        mark.sweepComplete = true;
        return mark;
    }
    static SweepResult NameUnknown(HostKey key)
    {
        SweepResult note;
        note.key = key;
        note.counted = false;
        note.nameUnknown = true;
        return note;
    }
};

// What the host monitor asks of the sweep while it probes every host each
// interval. Calls come from the window's thread and never wait.
class Sweeper {
public:
    virtual ~Sweeper() = default;
    // A new run: nothing of an earlier one stays; the names of plan are
    // looked up at once.
    virtual void Start(const SweepPlan& plan) = 0;
    // The hosts for the next sweep, which begins at once or when the
    // previous one's requests have all been sent.
    virtual void Offer(SweepPlan plan) = 0;
    // Drops every request in flight and every result not yet taken.
    virtual void Stop() = 0;
};

}  // namespace vigil
