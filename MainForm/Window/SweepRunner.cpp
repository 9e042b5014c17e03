/*
 * Runs a sweep from the Qt side. Start begins the sweep and a 125 ms drain timer. Each tick takes
 * results and, when the pace allows, hands any nonempty batch to apply. Stop halts both. A failure
 * from the sweep queues an extra drain on the runner's thread.
 */
#include "MainForm/Window/SweepRunner.h"

#include "MainForm/Window/ProbeTimer.h"

#include <chrono>

namespace vigil {

SweepRunner::SweepRunner(EchoTransport& transport, const ProbeTimer& pingTimer, Apply apply, QObject* parent)
    : QObject(parent),
      pingTimer_(pingTimer),
      apply_(std::move(apply)),
      sweep_(transport, NameLookups(), [this] { FailureCame(); })
{
    drain_.setInterval(125);
    connect(&drain_, &QTimer::timeout, this, &SweepRunner::Drain);
}

void SweepRunner::Start(const SweepPlan& plan)
{
    sweep_.Start(plan);
    drain_.start();
}

void SweepRunner::Offer(SweepPlan plan)
{
    // Whatever interval the offered plan carries is replaced by the probe timer's current one.
    plan.interval = std::chrono::milliseconds(pingTimer_.Interval());
    sweep_.Offer(std::move(plan));
}

void SweepRunner::Stop()
{
    drain_.stop();
    sweep_.Stop();
}

void SweepRunner::Drain()
{
    const auto now = BatchPace::Clock::now();
    // When the pace refuses, the results stay in the sweep for a later tick.
    if (!pace_.MayPass(now)) return;
    const std::vector<SweepResult> results = sweep_.TakeResults();
    if (results.empty()) return;
    // Only a nonempty batch counts as passed, so empty ticks do not hold back the next batch.
    pace_.Passed(now);
    apply_(results);
}

void SweepRunner::FailureCame()
{
    // exchange sets the flag and returns its old value, so failures that arrive before the queued
    // drain runs add no further drain.
    if (!failureQueued_.exchange(true))
        QMetaObject::invokeMethod(this, [this] { DrainAfterFailure(); }, Qt::QueuedConnection);
}

void SweepRunner::DrainAfterFailure()
{
    failureQueued_ = false;
    // After Stop the timer is inactive, so a drain still queued does nothing.
    if (drain_.isActive()) Drain();
}

}  // namespace vigil
