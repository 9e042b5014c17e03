#pragma once

#include "MainForm/HostStateChanges.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vigil {

// Why the settings file may not name a program to run, or nothing when it
// may: it must belong to the user running the program, and neither its
// group nor others may write it (as ssh and git ask of their own
// configuration). A missing file passes: the command was typed, not read.
std::optional<std::string> UnsafeSettingsFile(const std::string& path);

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
        int pidfd = -1;  // Started
        // Dropped: the line for standard error. Refused and Failed: the
        // error box's text, empty when the box was shown already.
        std::string message;
    };

    explicit EventCommand(std::string settingsPath);
    ~EventCommand();
    EventCommand(const EventCommand&) = delete;
    EventCommand& operator=(const EventCommand&) = delete;

    // Nothing without words. A refusal is told once until the file passes
    // again, a failure to start once until a command starts.
    Outcome Run(const std::vector<std::string>& words, const HostEvent& event);
    // The command behind pidfd has ended: it is reaped and counted out.
    void Ended(int pidfd);
    std::size_t Running() const { return running_.size(); }

private:
    std::string settingsPath_;
    std::set<int> running_;
    bool refusalTold_ = false;
    bool failureTold_ = false;

    Outcome Refuse(const std::string& why);
    Outcome Fail(const std::string& why);
};

}  // namespace vigil
