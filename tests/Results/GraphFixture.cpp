/*
 * Writes a results database for tests the way the program's store does. The constructor sets WAL
 * mode, the application id and the schema version, creates the tables, and prepares the minute and
 * hour inserts that AddRow reuses for every row. Hosts and outages are inserted with fresh
 * statements, and AddHost returns the new row id that later rows refer to.
 */
#include "GraphFixture.h"

#include "Results/Schema.h"

namespace vigil::test {
namespace {

constexpr const char* InsertMinute =
    "INSERT INTO minutes (host, minute, sent, answered, min_us, median_us, max_us, jitter_us)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* InsertHour =
    "INSERT INTO hours (host, hour, sent, answered, min_us, median_us, max_us, jitter_us)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

}  // namespace

ResultsFixture::ResultsFixture(const std::string& path) : db_(path, Database::Mode::Create)
{
    db_.Exec("PRAGMA journal_mode = WAL");
    db_.Exec("PRAGMA application_id = " + std::to_string(schema::ApplicationId));
    db_.Exec("PRAGMA user_version = " + std::to_string(schema::SchemaVersion));
    db_.Exec(schema::CreateTables);
    minute_ = db_.Prepare(InsertMinute);
    hour_ = db_.Prepare(InsertHour);
}

std::int64_t ResultsFixture::AddHost(const std::string& address, const std::string& location, const std::string& name)
{
    db_.Prepare("INSERT INTO hosts (address, name, location) VALUES (?, ?, ?)")
        .Bind(1, address)
        .Bind(2, name)
        .Bind(3, location)
        .Run();
    return db_.LastInsertId();
}

void ResultsFixture::AddRow(std::int64_t host, const ResultRow& row)
{
    // A 60-second row goes to minutes and any other span to hours; the second column is the start
    // divided by the span, so a start of 7200 with 3600 seconds is stored as hour 2.
    Statement& insert = row.seconds == 60 ? minute_ : hour_;
    // Reset lets the reused statement run again for this row.
    insert.Reset();
    insert.Bind(1, host).Bind(2, row.start / row.seconds).Bind(3, std::int64_t{row.sent}).Bind(4, std::int64_t{row.answered});
    int column = 5;
    for (std::int64_t us : {row.minUs, row.medianUs, row.maxUs}) {
        // Without answers, min, median and max are left unbound; with fewer than two answers, the
        // jitter is left unbound as well.
        if (row.answered > 0) insert.Bind(column, us);
        ++column;
    }
    if (row.answered > 1) insert.Bind(8, row.jitterUs);
    insert.Run();
}

void ResultsFixture::AddOutage(std::int64_t host, std::int64_t beganMs, std::optional<std::int64_t> endedMs,
                               const std::string& reason, const std::string& endedBy)
{
    Statement insert = db_.Prepare("INSERT INTO outages (host, began, ended, reason, ended_by) VALUES (?, ?, ?, ?, ?)");
    insert.Bind(1, host).Bind(2, beganMs).Bind(4, reason);
    // An open outage binds neither ended nor ended_by, and on this freshly prepared statement both
    // stay NULL.
    if (endedMs) insert.Bind(3, *endedMs).Bind(5, endedBy);
    insert.Run();
}

ResultRow Minute(std::int64_t start, std::uint32_t sent, std::uint32_t answered, std::int64_t minUs,
                 std::int64_t medianUs, std::int64_t maxUs, std::int64_t jitterUs)
{
    // Every Minute row spans 60 seconds, so AddRow files it in minutes.
    return {start, 60, sent, answered, minUs, medianUs, maxUs, jitterUs};
}

}  // namespace vigil::test
