#pragma once

#include "ICMP/EchoProbe.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vigil::test {

// An echo probe whose hosts answer as the test says. Probe runs on the
// window's probe thread, so everything here is guarded. A held host waits
// until the test releases it, or gives up after the default threshold as a
// silent host would.
class FakeEchoProbe : public EchoProbe {
public:
    struct Answer {
        bool replied = true;
        std::uint32_t roundTripTime = 1;
        int status = 0;
        bool held = false;
        bool heldInLookup = false;  // held before any request is sent
    };

    static Answer Reply(std::uint32_t roundTripTime) { return {true, roundTripTime, 0, false}; }
    static Answer Failure(int status) { return {false, 0, status, false}; }
    static Answer Held(Answer answer)
    {
        answer.held = true;
        return answer;
    }
    static Answer HeldInLookup(Answer answer)
    {
        answer.heldInLookup = true;
        return Held(answer);
    }

    static constexpr auto LongestHold = std::chrono::milliseconds(3000);

    void SetAnswer(const std::string& host, Answer answer)
    {
        std::lock_guard lock(mutex_);
        answers_[host] = answer;
    }

    EchoOutcome Probe(const std::string& host) override
    {
        std::unique_lock lock(mutex_);
        probed_.push_back(host);
        const Answer answer = answers_.count(host) ? answers_[host] : Answer{};
        probing_ = true;
        if (answer.held) {
            waiting_ = true;
            lookingUp_ = answer.heldInLookup;
            released_ = false;
            const bool released = changed_.wait_for(lock, LongestHold, [this] { return released_; });
            waiting_ = lookingUp_ = false;
            if (!released) return Finish({false, 0, host, EchoStatus::NoEchoReply, 0});
        }
        return Finish({answer.replied, answer.roundTripTime, host, answer.replied ? EchoStatus::None : static_cast<EchoStatus>(answer.status)});
    }

    void SetTimeOut(int milliseconds) override
    {
        std::lock_guard lock(mutex_);
        overlapped_ = overlapped_ || probing_;
        timeOut_ = milliseconds;
    }

    void SetAlwaysResolve(bool on) override
    {
        std::lock_guard lock(mutex_);
        overlapped_ = overlapped_ || probing_;
        alwaysResolve_ = on;
    }

    // Lets a held probe return its answer.
    void Release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    bool LookingUp() const override { std::lock_guard lock(mutex_); return lookingUp_; }
    bool Waiting() const { std::lock_guard lock(mutex_); return waiting_; }
    std::vector<std::string> Probed() const { std::lock_guard lock(mutex_); return probed_; }
    int TimeOut() const override { std::lock_guard lock(mutex_); return timeOut_; }
    bool AlwaysResolve() const { std::lock_guard lock(mutex_); return alwaysResolve_; }
    // Whether a setting reached the probe while it was probing.
    bool Overlapped() const { std::lock_guard lock(mutex_); return overlapped_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> probed_;
    bool probing_ = false;
    bool waiting_ = false;
    bool lookingUp_ = false;
    bool released_ = false;
    bool overlapped_ = false;
    int timeOut_ = -1;
    bool alwaysResolve_ = false;

    EchoOutcome Finish(EchoOutcome outcome)
    {
        probing_ = false;
        return outcome;
    }
};

}  // namespace vigil::test
