#pragma once

// A results file in a fresh folder, a writer on it with a clock the test
// moves, and reading the file back.
#include "Results/Database.h"
#include "Results/ResultsFile.h"
#include "Results/ResultsWriter.h"
#include "TestSupport.h"

#include <atomic>
#include <mutex>

namespace vigil::test {

// Unix milliseconds of a Monday at 00:00 UTC, and one minute and day in them.
inline constexpr std::int64_t Day0Ms = 1'700'438'400'000;
inline constexpr std::int64_t MinuteMs = 60'000;
inline constexpr std::int64_t DayMs = 86'400'000;

inline HostFacts Host(const std::string& address) { return {address, "", "", "", ""}; }

inline MinuteRow Minute(const std::string& address, std::int64_t ms, Figures figures = {60, 60, 100, 200, 300, 10})
{
    return {Host(address), ms / MinuteMs, figures};
}

class ResultsFileTest : public testing::Test {
public:
    TempDir dir;
    std::string path = dir.File(ResultsFileName);
    std::atomic<std::int64_t> nowMs{Day0Ms};
    std::mutex reportsMutex;
    std::vector<std::string> reports;
    std::unique_ptr<ResultsWriter> writer;

    ResultsWriter::Clock Clock()
    {
        return [this] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs.load())); };
    }
    ResultsWriter& Writer(ResultsWriter::Options options = {})
    {
        writer = std::make_unique<ResultsWriter>(
            path, [this](const std::string& message) {
                std::lock_guard lock(reportsMutex);
                reports.push_back(message);
            },
            Clock(), options);
        return *writer;
    }
    void Write(std::vector<ResultsJob> jobs)
    {
        writer->Send(std::move(jobs));
        writer->Drain();
    }
    std::vector<std::string> Reports()
    {
        std::lock_guard lock(reportsMutex);
        return reports;
    }
    std::int64_t Count(const std::string& sql)
    {
        Database db(path, Database::Mode::ReadOnly);
        return db.QueryInt(sql);
    }
};

}  // namespace vigil::test
