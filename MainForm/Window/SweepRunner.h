#pragma once

#include "ICMP/EchoSweep.h"
#include "MainForm/BatchPace.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

namespace vigil {

class EchoTransport;
class ProbeTimer;

// The sweeps as the window runs them: their engine, and a timer that hands
// the results to the window every 125 ms, on only while sweeping. A
// failure is handed over at once, so that a host's alarm does not wait
// for the timer, as long as the window has had fewer than ten batches in
// the last second; the timer's eight a second leave room for it. Each plan
// takes the probe timer's interval.
class SweepRunner : public QObject, public Sweeper {
    Q_OBJECT
public:
    using Apply = std::function<void(const std::vector<SweepResult>& results)>;

    SweepRunner(EchoTransport& transport, const ProbeTimer& pingTimer, Apply apply, QObject* parent = nullptr);

    void Start(const SweepPlan& plan) override;
    void Offer(SweepPlan plan) override;
    void Stop() override;
    bool Draining() const { return drain_.isActive(); }

private:
    const ProbeTimer& pingTimer_;
    Apply apply_;
    BatchPace pace_;
    // A failure's call to DrainAfterFailure is on its way.
    std::atomic<bool> failureQueued_ = false;
    QTimer drain_;
    // Last, so that its thread has ended before what it calls goes.
    EchoSweep sweep_;

    void Drain();
    // On the sweep's thread.
    void FailureCame();
    void DrainAfterFailure();
};

}  // namespace vigil
