/*
 * Defers commands issued during a tick. Run holds them, TickEnded moves them in order to the
 * released queue, and RunNextReleased takes them one at a time.
 */
#include "MainForm/CommandQueue.h"

#include <utility>

namespace vigil {

void CommandQueue::Run(std::function<void()> command)
{
    if (tickInFlight_)
        held_.push_back(std::move(command));
    else
        command();
}

std::size_t CommandQueue::TickEnded()
{
    tickInFlight_ = false;
    for (auto& command : held_) released_.push_back(std::move(command));
    held_.clear();
    return released_.size();
}

bool CommandQueue::TakeMissedTick()
{
    if (!tickMissed_ || !TickMayBegin()) return false;
    tickMissed_ = false;
    return true;
}

void CommandQueue::RunNextReleased()
{
    if (released_.empty()) return;
    auto command = std::move(released_.front());
    released_.pop_front();
    // The command goes through Run rather than being called directly, so a tick begun in the
    // meantime holds it back again.
    Run(std::move(command));
}

}  // namespace vigil
