/*
 * Runs a command as a child process and gathers its combined standard output and error through one
 * pipe. The constructor spawns the child with both streams duplicated onto the pipe's write end.
 * The parent keeps only the read end, so a read returns end of file once the child and everything
 * it started have closed the pipe. ReadSome does one read bounded by a deadline; WaitForOutput and
 * Finish loop over it and append to one shared buffer. Reap waits for the child once and marks it
 * reaped, so Finish and the destructor can both call it.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vigil::test {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::vector<std::string>& command)
{
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child. Only the copies made by dup2 onto stdout and
    // stderr, which do not inherit the flag, stay open in it.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    // posix_spawnp takes non-const pointers. The strings in command stay alive for the whole call.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int failed = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
    // The destructor does not run when the constructor throws, so the read end is closed here.
    if (failed) {
        ::close(output_);
        throw std::runtime_error("cannot start " + command[0]);
    }
}

ChildProcess::~ChildProcess()
{
    Reap(true);
    ::close(output_);
}

void ChildProcess::Reap(bool kill)
{
    // pid_ is -1 once the child has been reaped, so a second call does nothing.
    if (pid_ <= 0) return;
    if (kill) ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
}

// False at the end of the output or when the time runs out.
bool ChildProcess::ReadSome(Clock::time_point end)
{
    // Rounded down to whole milliseconds: less than 1 ms left counts as no time left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd wait{output_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t size = ::read(output_, chunk, sizeof chunk);
    // 0 means end of file, when every writer has closed the pipe; a negative value means a read
    // error. Both end the reading.
    if (size <= 0) return false;
    collected_.append(chunk, static_cast<std::size_t>(size));
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    // Text already gathered by an earlier call counts too, so this returns true without reading
    // when text is already there.
    while (collected_.find(text) == std::string::npos)
        if (!ReadSome(end)) return false;
    return true;
}

std::string ChildProcess::Finish(std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    // Reads until end of output or the deadline, whichever comes first.
    while (ReadSome(end)) {
    }
    // Kills the child only if the deadline has passed. Otherwise it waits, possibly without a time
    // limit, for the child to exit. With a limit of 0 the deadline has already passed, so a
    // running child is killed at once.
    Reap(Clock::now() >= end);
    return collected_;
}

}  // namespace vigil::test
