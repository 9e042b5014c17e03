#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace vigil {

// Keeps the user's commands out of a tick: while a tick's probe is in
// flight they are held back, and once it has finished they are released to
// run one by one. No tick begins while released commands still wait, so a
// new tick cannot hold them back again; a timer tick refused meanwhile is
// remembered, so that the next tick can begin as soon as the way is free.
class CommandQueue {
public:
    // Runs the command now, or holds it back while a tick is in flight.
    void Run(std::function<void()> command);

    bool TickInFlight() const { return tickInFlight_; }
    bool TickMayBegin() const { return !tickInFlight_ && released_.empty(); }
    std::size_t ReleasedCount() const { return released_.size(); }
    void TickBegan() { tickInFlight_ = true; tickMissed_ = false; }
    void TickMissed() { tickMissed_ = true; }
    // True, once, when a tick was missed and one may begin now.
    bool TakeMissedTick();
    void ForgetMissedTick() { tickMissed_ = false; }
    // Releases the commands held back by the tick; returns how many wait.
    std::size_t TickEnded();

    // Runs the oldest released command, or holds it back again should a
    // tick be in flight; each runs on its own, so that an error in one
    // leaves the next to run.
    void RunNextReleased();

private:
    bool tickInFlight_ = false;
    bool tickMissed_ = false;
    std::deque<std::function<void()>> held_;
    std::deque<std::function<void()>> released_;
};

}  // namespace vigil
