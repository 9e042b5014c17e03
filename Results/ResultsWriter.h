#pragma once

// The writer thread of the results file: it takes the recorder's jobs
// through a queue, so that the window's thread never waits for the disk.
#include "Results/ResultsJobs.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vigil {

class ResultsWriter : public ResultsSink {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Told on the writer's thread, once per trouble: a refused file, or
    // writes failing (told again only after one succeeded).
    using Report = std::function<void(const std::string& message)>;

    struct Options {
        // How often writes that failed are tried again.
        std::chrono::milliseconds retryEvery{std::chrono::seconds(10)};
        // How long what could not be written is held.
        std::chrono::milliseconds holdFor{std::chrono::hours(1)};
        // Minutes, hours and outages older than these are deleted, at most
        // once per purgeEvery.
        std::chrono::hours keepMinutes{24 * 8};
        std::chrono::hours keepHours{24 * 400};
        std::chrono::milliseconds purgeEvery{std::chrono::hours(1)};
    };

    ResultsWriter(std::string path, Report report, Clock clock = std::chrono::system_clock::now);
    ResultsWriter(std::string path, Report report, Clock clock, Options options);
    // Finishes, waiting as Finish does.
    ~ResultsWriter() override;
    ResultsWriter(const ResultsWriter&) = delete;
    ResultsWriter& operator=(const ResultsWriter&) = delete;

    void Send(std::vector<ResultsJob> jobs) override;
    // Waits until every job sent so far was written, dropped or set aside
    // after a failure.
    void Drain();
    // Writes what was sent, closes the file and ends the thread, waiting
    // for it at most `wait`: false when it was left to end by itself. A
    // second call does nothing.
    bool Finish(std::chrono::milliseconds wait = std::chrono::seconds(2));

    // Time spent on the writer's thread by its latest batch of minutes.
    std::chrono::nanoseconds LastMinutesTime() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace vigil
