#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace vigil {

// Lets at most Limit batches of results through to the window in any
// second: the regular ones and those a failure sends at once share it.
class BatchPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t Limit = 10;

    bool MayPass(Clock::time_point now) const;
    void Passed(Clock::time_point now);

private:
    // The last Limit batches' times, oldest first.
    std::deque<Clock::time_point> passed_;
};

}  // namespace vigil
