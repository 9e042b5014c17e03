#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vigil::test {

// A program running beside a test, its standard output and error read
// through one pipe. Killed at the end if still running.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& command);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads output until it contains text; false when the time runs out first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
    // Waits up to limit for the program to end, ends it otherwise, and
    // returns all its output.
    std::string Finish(std::chrono::milliseconds limit);
    // The wait status once Finish has reaped the program, else -1.
    int ExitStatus() const { return status_; }

private:
    bool ReadSome(std::chrono::steady_clock::time_point end);
    void Reap(bool kill);

    int pid_ = -1;
    int output_ = -1;
    int status_ = -1;
    std::string collected_;
};

}  // namespace vigil::test
