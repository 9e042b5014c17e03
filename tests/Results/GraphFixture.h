#pragma once

// A results database written by a test or a bench, row by row, with the
// tables and marks the program's own store gives it.
#include "Results/Database.h"
#include "Results/GraphRows.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vigil::test {

class ResultsFixture {
public:
    explicit ResultsFixture(const std::string& path);

    std::int64_t AddHost(const std::string& address, const std::string& location = {}, const std::string& name = {});
    // A minute or hour row by its seconds; times are left NULL without
    // answers, the jitter also with fewer than two.
    void AddRow(std::int64_t host, const ResultRow& row);
    void AddOutage(std::int64_t host, std::int64_t beganMs, std::optional<std::int64_t> endedMs,
                   const std::string& reason = "No response from", const std::string& endedBy = "answer");

    // Many rows at once go faster in one transaction.
    void Begin() { db_.Exec("BEGIN"); }
    void Commit() { db_.Exec("COMMIT"); }
    Database& Db() { return db_; }

private:
    Database db_;
    Statement minute_;
    Statement hour_;
};

// A row of a minute (start in Unix seconds) with its figures in microseconds.
ResultRow Minute(std::int64_t start, std::uint32_t sent, std::uint32_t answered, std::int64_t minUs = 0,
                 std::int64_t medianUs = 0, std::int64_t maxUs = 0, std::int64_t jitterUs = 0);

}  // namespace vigil::test
