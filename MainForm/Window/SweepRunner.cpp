#include "MainForm/Window/SweepRunner.h"

#include "MainForm/Window/ProbeTimer.h"

#include <chrono>

namespace vigil {

SweepRunner::SweepRunner(EchoTransport& transport, const ProbeTimer& pingTimer, Apply apply, QObject* parent)
    : QObject(parent), sweep_(transport), pingTimer_(pingTimer), apply_(std::move(apply))
{
    drain_.setInterval(100);
    connect(&drain_, &QTimer::timeout, this, &SweepRunner::Drain);
}

void SweepRunner::Start(const SweepPlan& plan)
{
    sweep_.Start(plan);
    drain_.start();
}

void SweepRunner::Offer(SweepPlan plan)
{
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
    const std::vector<SweepResult> results = sweep_.TakeResults();
    if (!results.empty()) apply_(results);
}

}  // namespace vigil
