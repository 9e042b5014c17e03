/*
 * Runs queued jobs on one worker thread that sleeps on wake_ until a job or the end arrives. Task
 * and Look only store the job under mutex_ and notify the thread. Run takes the job under the lock
 * and runs it unlocked, so callers never wait for a job.
 */
#include "Results/QueryThread.h"

namespace vigil {

QueryThread::QueryThread() : thread_([this] { Run(); }) {}

QueryThread::~QueryThread()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void QueryThread::Look(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        look_ = std::move(job);
    }
    wake_.notify_one();
}

void QueryThread::Task(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void QueryThread::Run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || look_ || !tasks_.empty(); });
            if (ending_) return;
            // Tasks go before a pending look.
            if (!tasks_.empty()) {
                job = std::move(tasks_.front());
                tasks_.pop_front();
            } else {
                job = std::move(*look_);
                look_.reset();
            }
        }
        job();
    }
}

}  // namespace vigil
