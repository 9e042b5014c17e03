/*
 * Starts the user's command for a host event with posix_spawnp and an environment built by
 * EventEnvironment. Each started child is tracked either by a pidfd in running_ or by its pid in
 * unwatched_. The caller watches the returned pidfd and calls Ended when it turns readable, or
 * calls ReapUnwatched for children started without a descriptor. A refusal or a start failure
 * yields its message only the first time in a row. MaxRunning counts only the pidfd-tracked
 * children.
 */
#include "MainForm/EventCommand.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// The process environment that each command inherits through EventEnvironment.
extern char** environ;

namespace vigil {
namespace {

// posix_spawn's attribute and file actions, released however the start ends.
class SpawnSetup {
public:
    // The mask is emptied and the listed signals reset to their default handling in the child,
    // because a spawned process otherwise keeps the parent's signal mask and ignored signals.
    SpawnSetup()
    {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
        // The command gets the signals as a program started from a shell.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // A group of its own: a Ctrl+C or hang-up of Vigil's terminal is not its end.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        // The command's standard input is opened read-only on /dev/null.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // Descriptor 1 becomes a copy of descriptor 2, so the command's output also lands on the
        // program's standard error.
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        // Every descriptor above 2, pidfds and sockets included, is closed in the child.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
};

// The pointers point into texts, so texts must outlive the returned vector and must not change
// size meanwhile. The list ends with the null pointer that exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

const char* EventName(HostEvent::Kind kind) { return kind == HostEvent::Alarm ? "alarm" : "recovery"; }

// Returns the new descriptor, or -1 when the call fails.
int OpenPidfd(pid_t pid)
{
    // glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

// Each own entry's "NAME=" prefix is checked against every inherited entry. An inherited entry
// with the same name is dropped, and the own entries are appended last. For example, inherited
// {"PATH=/bin", "VIGIL_TIME=x"} gives PATH=/bin followed by the seven VIGIL_ entries. A null
// inherited gives only the own entries.
std::vector<std::string> EventEnvironment(const HostEvent& event, const char* const* inherited)
{
    const std::array<std::pair<const char*, const std::string*>, 6> texts{{{"VIGIL_ADDRESS", &event.address},
                                                                          {"VIGIL_REASON", &event.reason},
                                                                          {"VIGIL_LOCATION", &event.location},
                                                                          {"VIGIL_DESCRIPTION", &event.description},
                                                                          {"VIGIL_COMMENT", &event.comment},
                                                                          {"VIGIL_TIME", &event.time}}};
    std::vector<std::string> own{std::string("VIGIL_EVENT=") + EventName(event.kind)};
    for (const auto& [name, value] : texts) own.push_back(std::string(name) + "=" + *value);
    std::vector<std::string> environment;
    for (; inherited && *inherited; ++inherited) {
        const std::string_view entry(*inherited);
        const auto same = [&entry](const std::string& mine) {
            // The prefix keeps its '=', so an inherited VIGIL_EVENTS=... is not mistaken for
            // VIGIL_EVENT.
            return entry.starts_with(std::string_view(mine).substr(0, mine.find('=') + 1));
        };
        if (std::none_of(own.begin(), own.end(), same)) environment.emplace_back(entry);
    }
    environment.insert(environment.end(), own.begin(), own.end());
    return environment;
}

EventCommand::~EventCommand()
{
    // Not waited for and not stopped: they outlive the program.
    for (int pidfd : running_) ::close(pidfd);
}

EventCommand::Outcome EventCommand::Run(const AppliedCommand& command, const HostEvent& event)
{
    const std::vector<std::string>& words = command.words;
    // With no words nothing starts, and neither told flag changes.
    if (words.empty()) return {};
    if (command.refusal) return Refuse(*command.refusal);
    // A command that passes the refusal check re-arms the refusal message, even if it is then
    // dropped or fails to start.
    refusalTold_ = false;
    // The dropped message is returned every time, unlike the refusal and failure texts.
    if (running_.size() >= MaxRunning)
        return {Outcome::Dropped, -1,
                "Vigil: " + std::to_string(MaxRunning) + " commands still running; the " + EventName(event.kind) +
                    " of " + event.address + " runs none"};
    // The words are copied because Pointers needs writable strings; these copies, like
    // environment, must outlive the spawn call.
    std::vector<std::string> arguments = words;
    std::vector<std::string> environment = EventEnvironment(event, environ);
    SpawnSetup setup;
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, words[0].c_str(), &setup.actions, &setup.attr, Pointers(arguments).data(),
                                     Pointers(environment).data());
    // posix_spawnp returns the error number itself rather than setting errno.
    if (error != 0) return Fail(words[0] + ": " + std::strerror(error));
    failureTold_ = false;
    // The opener is read on each start, so a test's replacement applies to the next command.
    const int pidfd = PidfdOpen()(pid);
    // Without a descriptor (none left, or a sandbox without them) its end is
    // looked for by ReapUnwatched instead; nothing waits for it.
    if (pidfd < 0)
        unwatched_.insert(pid);
    else
        running_.insert(pidfd);
    return {Outcome::Started, pidfd, {}};
}

bool EventCommand::ReapUnwatched()
{
    // waitpid returns the pid once the child is reaped and -1 when it is no longer a child; either
    // way the pid is dropped. A return of 0 means it still runs.
    std::erase_if(unwatched_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    return !unwatched_.empty();
}

// Returns a reference to a function-local static that starts as OpenPidfd, so an assignment
// through it changes the opener for the whole program.
int (*&EventCommand::PidfdOpen())(pid_t)
{
    static int (*open)(pid_t) = OpenPidfd;
    return open;
}

void EventCommand::Ended(int pidfd)
{
    // An unknown or already ended pidfd is ignored, so a repeated Ended neither waits nor closes
    // twice.
    if (running_.erase(pidfd) == 0) return;
    // waitid on the pidfd reaps the child so that no zombie remains; WNOHANG keeps the call from
    // blocking should the child not have exited yet.
    siginfo_t info{};
    ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG);
    ::close(pidfd);
}

EventCommand::Outcome EventCommand::Refuse(const std::string& why)
{
    // std::exchange sets the flag and returns its old value, so only the first refusal after a
    // passing command carries the text.
    const bool told = std::exchange(refusalTold_, true);
    return {Outcome::Refused, -1, told ? std::string() : "The command to run on alarm is not run: " + why};
}

EventCommand::Outcome EventCommand::Fail(const std::string& why)
{
    // The flag is cleared again only by a successful start.
    const bool told = std::exchange(failureTold_, true);
    return {Outcome::Failed, -1, told ? std::string() : "The command to run on alarm cannot be started: " + why};
}

}  // namespace vigil
