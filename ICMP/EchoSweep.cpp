#include "ICMP/EchoSweep.h"

#include "Common/Errors.h"
#include "ICMP/TcpTarget.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vigil {
namespace {

// How long a reply may wait to be read with the next wake-up, which the
// next request's slot brings while a sweep sends.
constexpr SweepSchedule::Clock::duration ReplyHold = std::chrono::milliseconds(2);

// Waits for the wake-up alone.
void WaitForWakeUp(int wakeFd)
{
    pollfd wake{wakeFd, POLLIN, 0};
    while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

EchoSweep::WakeUp::WakeUp() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (fd_ < 0) throw Error(std::string("eventfd: ") + std::strerror(errno));
}

EchoSweep::WakeUp::~WakeUp()
{
    ::close(fd_);
}

// Written before it is marked: a Clear that comes between the two leaves
// the descriptor readable, so the next wait ends at once and clears it.
void EchoSweep::WakeUp::Ring()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
    rung_ = true;
}

void EchoSweep::WakeUp::Clear()
{
    if (!rung_.exchange(false)) return;
    std::uint64_t count;
    [[maybe_unused]] const auto read = ::read(fd_, &count, sizeof count);
}

EchoSweep::EchoSweep(EchoTransport& transport, NameLookups lookups, std::function<void()> failureCame)
    : transport_(transport),
      failureCame_(std::move(failureCame)),
      names_(std::move(lookups)),
      schedule_(transport, names_, [this](SweepResult result) { Deliver(std::move(result)); }),
      thread_([this] { Run(); })
{
}

EchoSweep::~EchoSweep()
{
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    wake_.Ring();
    thread_.join();
}

void EchoSweep::Start(const SweepPlan& plan)
{
    Stop();
    names_.Forget();
    for (const SweepHost& host : plan.hosts) names_.Target(LookedUpText(host.text), plan.resolve);
}

void EchoSweep::Offer(SweepPlan plan)
{
    {
        std::lock_guard lock(mutex_);
        offered_ = std::move(plan);
    }
    wake_.Ring();
}

void EchoSweep::Stop()
{
    {
        std::lock_guard lock(mutex_);
        ++run_;
        stopAsked_ = true;
        offered_.reset();
        results_.clear();
    }
    wake_.Ring();
}

std::vector<SweepResult> EchoSweep::TakeResults()
{
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

void EchoSweep::Run()
{
    // A sweep's requests are 1 ms apart, each after a wait: the kernel's
    // usual slack of 50 us on every wait would add up along a long list.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    while (TakeCommands()) {
        const auto now = SweepSchedule::Clock::now();
        schedule_.Advance(now);
        // Idle, the sockets are left alone: between runs the blocking
        // probe reads them on another thread.
        const auto deadline = schedule_.NextWake();
        if (!deadline) {
            WaitForWakeUp(wake_.Fd());
            wake_.Clear();
            continue;
        }
        // While a sweep sends, the thread wakes for each slot anyway: the
        // replies that came meanwhile are read then, each with when it came.
        const ReplyWake replies = *deadline - now <= ReplyHold ? ReplyWake::AtEnd : ReplyWake::AtOnce;
        auto arrivals = transport_.Wait(*deadline, wake_.Fd(), replies);
        wake_.Clear();
        schedule_.ReceiveAll(std::move(arrivals));
    }
}

bool EchoSweep::TakeCommands()
{
    std::optional<SweepPlan> offered;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
        if (std::exchange(stopAsked_, false)) schedule_.Stop();
        scheduleRun_ = run_;
        offered = std::exchange(offered_, std::nullopt);
    }
    if (offered) schedule_.Offer(std::move(*offered), SweepSchedule::Clock::now());
    return true;
}

void EchoSweep::Deliver(SweepResult result)
{
    const bool failed = !result.sweepComplete && result.counted && !result.outcome.replied;
    {
        std::lock_guard lock(mutex_);
        if (scheduleRun_ != run_) return;
        results_.push_back(std::move(result));
    }
    if (failed && failureCame_) failureCame_();
}

}  // namespace vigil
