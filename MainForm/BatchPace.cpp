/*
 * Keeps a sliding window of the last Limit pass times; a batch may pass while fewer are recorded
 * or once the oldest is a second old.
 */
#include "MainForm/BatchPace.h"

namespace vigil {

bool BatchPace::MayPass(Clock::time_point now) const
{
    return passed_.size() < Limit || now - passed_.front() >= std::chrono::seconds(1);
}

void BatchPace::Passed(Clock::time_point now)
{
    if (passed_.size() == Limit) passed_.pop_front();
    passed_.push_back(now);
}

}  // namespace vigil
