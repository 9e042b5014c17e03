#pragma once

#include "ICMP/EchoTransport.h"
#include "ICMP/NameCache.h"
#include "ICMP/SweepPlan.h"
#include "ICMP/SweepSchedule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vigil {

// The sweeps on one thread of their own, which owns the echo sockets'
// waiting: one poll over the sockets, a wake-up and the nearest deadline.
// The window's thread starts, offers and stops without waiting, and takes
// the results as they come; failureCame, when given, is called on the
// sweep's thread each time a failure has joined them.
class EchoSweep : public Sweeper {
public:
    explicit EchoSweep(EchoTransport& transport, NameLookups lookups = NameLookups(),
                       std::function<void()> failureCame = {});
    ~EchoSweep() override;
    EchoSweep(const EchoSweep&) = delete;
    EchoSweep& operator=(const EchoSweep&) = delete;

    void Start(const SweepPlan& plan) override;
    void Offer(SweepPlan plan) override;
    void Stop() override;
    // The results that came since the last call, in order.
    std::vector<SweepResult> TakeResults();

    NameCache& Names() { return names_; }

private:
    // An eventfd that ends the thread's poll. Clear reads it only once it
    // has been rung, so that a wait that ended for a send or a reply costs
    // no read.
    class WakeUp {
    public:
        WakeUp();
        ~WakeUp();
        int Fd() const { return fd_; }
        void Ring();
        void Clear();
    private:
        int fd_;
        std::atomic<bool> rung_ = false;
    };

    EchoTransport& transport_;
    std::function<void()> failureCame_;
    NameCache names_;
    WakeUp wake_;
    std::mutex mutex_;
    // What the window's thread asks, taken by the sweep's thread.
    std::uint64_t run_ = 0;
    bool stopAsked_ = false;
    bool shutDown_ = false;
    std::optional<SweepPlan> offered_;
    std::vector<SweepResult> results_;
    // The run the schedule works for; its results are dropped once another
    // run has begun.
    std::uint64_t scheduleRun_ = 0;
    SweepSchedule schedule_;
    std::thread thread_;

    void Run();
    bool TakeCommands();
    void Deliver(SweepResult result);
};

}  // namespace vigil
