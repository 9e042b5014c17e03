#pragma once

#include "Common/CommandWords.h"
#include "MainForm/HostStateChanges.h"

#include <cstddef>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vigil {

// The environment of an event's command: the program's own, with
// VIGIL_EVENT, VIGIL_ADDRESS, VIGIL_REASON, VIGIL_LOCATION,
// VIGIL_DESCRIPTION, VIGIL_COMMENT and VIGIL_TIME in place of any of the
// same name.
std::vector<std::string> EventEnvironment(const HostEvent& event, const char* const* inherited);

// Runs the user's command at each change of a host's state: the program
// named by the first word, with the other words as its arguments and no
// shell; standard input from /dev/null, standard output and error to the
// program's standard error. It never waits for a command: each started one
// gives a process descriptor that turns readable when it ends, and Ended
// counts it out. Commands still running when this goes are left to run.
class EventCommand {
public:
    static constexpr std::size_t MaxRunning = 16;

    struct Outcome {
        enum Kind { NoCommand, Started, Dropped, Refused, Failed };
        Kind kind = NoCommand;
        int pidfd = -1;  // Started; -1 when ReapUnwatched is to look for its end
        // Dropped: the line for standard error. Refused and Failed: the
        // error box's text, empty when the box was shown already.
        std::string message;
    };

    EventCommand() = default;
    ~EventCommand();
    EventCommand(const EventCommand&) = delete;
    EventCommand& operator=(const EventCommand&) = delete;

    // Nothing without words. A command with a refusal (its text came from a
    // file that may not name a program to run) is refused; a refusal is told
    // once until a command passes again, a failure to start once until a
    // command starts.
    Outcome Run(const AppliedCommand& command, const HostEvent& event);
    // The command behind pidfd has ended: it is reaped and counted out.
    void Ended(int pidfd);
    // Reaps, without waiting, the commands started without a descriptor
    // that have ended, and counts them out; whether any still runs.
    bool ReapUnwatched();
    std::size_t Running() const { return running_.size() + unwatched_.size(); }

    // pidfd_open, which tests replace to make it fail.
    static int (*&PidfdOpen())(pid_t);

private:
    std::set<int> running_;
    std::set<pid_t> unwatched_;
    bool refusalTold_ = false;
    bool failureTold_ = false;

    Outcome Refuse(const std::string& why);
    Outcome Fail(const std::string& why);
};

}  // namespace vigil
