#pragma once

#include "ICMP/EchoSweep.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

namespace vigil {

class EchoTransport;
class ProbeTimer;

// The sweeps as the window runs them: their engine, and a timer that hands
// the results to the window at most ten times a second, on only while
// sweeping. Each plan takes the probe timer's interval.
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
    EchoSweep sweep_;
    const ProbeTimer& pingTimer_;
    Apply apply_;
    QTimer drain_;

    void Drain();
};

}  // namespace vigil
