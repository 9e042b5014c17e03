#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vigil {

// One thread of its own for the results database's queries, so that the
// window never waits for the disk. A newer look replaces a look not yet
// begun (only the latest range is worth reading); every task runs, in
// order. Jobs report back themselves; they never throw.
class QueryThread {
public:
    QueryThread();
    // Waits for the job under way; the jobs not begun are dropped.
    ~QueryThread();
    QueryThread(const QueryThread&) = delete;
    QueryThread& operator=(const QueryThread&) = delete;

    void Look(std::function<void()> job);
    void Task(std::function<void()> job);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::function<void()>> look_;
    std::deque<std::function<void()>> tasks_;
    bool ending_ = false;
    std::thread thread_;

    void Run();
};

}  // namespace vigil
