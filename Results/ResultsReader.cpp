/*
 * Reads results for the graph through a read-only connection that Open makes once and keeps in
 * db_. Every public read runs its steps inside Reading, which drops the connection on any
 * exception so the next read reopens and rechecks the file; ReadRows and ReadOutages use db_
 * directly, so they run only within those steps. A host's rows come from the hours table before
 * one boundary and from the minutes table from it on, followed by the outages that overlap the
 * range.
 */
#include "Results/ResultsReader.h"

#include "Results/Schema.h"

#include <sqlite3.h>

#include <filesystem>

namespace vigil {
namespace {

// The first whole unit (of size seconds) at or after ms, and the last before.
std::int64_t UnitsFrom(std::int64_t ms, std::int64_t seconds)
{
    const std::int64_t unit = seconds * 1000;
    // Floor division, also below zero: with 60-second units, 90,000 ms gives 1 and -1 ms gives -1,
    // not 0.
    return ms >= 0 ? ms / unit : (ms - unit + 1) / unit;
}

ResultRow RowOf(const Statement& row, std::int32_t seconds)
{
    ResultRow result;
    // Column 0 holds the hour or minute number, so multiplied by the unit's seconds it gives the
    // start in Unix seconds: hour 2 starts at 7200.
    result.start = row.Int(0) * seconds;
    result.seconds = seconds;
    result.sent = static_cast<std::uint32_t>(row.Int(1));
    result.answered = static_cast<std::uint32_t>(row.Int(2));
    // NULL without answers (the jitter also with one): 0.
    result.minUs = row.Int(3);
    result.medianUs = row.Int(4);
    result.maxUs = row.Int(5);
    result.jitterUs = row.Int(6);
    return result;
}

void ReadTable(Database& db, const char* sql, std::int64_t host, std::int64_t from, std::int64_t to,
               std::int32_t seconds, std::vector<ResultRow>& rows)
{
    if (from >= to) return;
    Statement query = db.Prepare(sql);
    query.Bind(1, host).Bind(2, from).Bind(3, to);
    while (query.Step()) rows.push_back(RowOf(query, seconds));
}

ResultHost HostOf(const Statement& row)
{
    return {row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Text(5)};
}

constexpr const char* NotVigils = "Vigil.db is not a results database of Vigil";
constexpr const char* HostColumns = "SELECT id, address, name, location, description, comment FROM hosts";

}  // namespace

Database& ResultsReader::Open()
{
    if (db_) return *db_;
    if (!std::filesystem::exists(path_))
        throw Error("No results recorded yet: there is no Vigil.db in this folder");
    Database db(path_, Database::Mode::ReadOnly);
    const std::int64_t id = db.QueryInt("PRAGMA application_id");
    const std::int64_t version = db.QueryInt("PRAGMA user_version");
    // Emptiness is tested before the id, so a file without tables yet reads as having no results
    // rather than as another program's.
    const bool empty = db.QueryInt("SELECT count(*) FROM sqlite_schema") == 0;
    if (empty) throw Error("No results recorded yet in Vigil.db");
    if (id != schema::ApplicationId) throw Error(NotVigils);
    if (version > schema::SchemaVersion) throw Error("Vigil.db was written by a newer Vigil");
    // Kept only once every check has passed, so a refused file is tried again on the next read.
    db_.emplace(std::move(db));
    return *db_;
}

template <typename Steps>
auto ResultsReader::Reading(Steps&& steps)
{
    try {
        return steps(Open());
    } catch (const DatabaseError& error) {
        db_.reset();
        // A busy or locked file passes on as a DatabaseError rather than being called damaged.
        if (error.primary() == SQLITE_BUSY || error.primary() == SQLITE_LOCKED) throw;
        if (error.primary() == SQLITE_NOTADB) throw Error(NotVigils);
        throw Error("Vigil.db is damaged: " + std::string(error.what()));
    } catch (...) {
        db_.reset();
        throw;
    }
}

HostResults ResultsReader::Read(const std::string& address, TimeRange range, std::int64_t columnMs)
{
    return Reading([&](Database& db) {
        HostResults results;
        Statement host = db.Prepare(std::string(HostColumns) + " WHERE address = ?");
        host.Bind(1, address);
        if (!host.Step()) return results;
        results.host = HostOf(host);
        ReadRows(results, range, columnMs);
        ReadOutages(results, range);
        return results;
    });
}

std::vector<HostResults> ResultsReader::ReadAll(TimeRange range, std::int64_t columnMs)
{
    return Reading([&](Database& db) {
        std::vector<HostResults> hosts;
        Statement all = db.Prepare(std::string(HostColumns) + " ORDER BY address");
        while (all.Step()) hosts.push_back({HostOf(all), {}, {}});
        for (HostResults& host : hosts) {
            ReadRows(host, range, columnMs);
            ReadOutages(host, range);
        }
        return hosts;
    });
}

void ResultsReader::ReadRows(HostResults& results, TimeRange range, std::int64_t columnMs)
{
    Database& db = *db_;
    const std::int64_t host = results.host.id;
    const auto first = [&](const char* sql) {
        Statement query = db.Prepare(sql);
        query.Bind(1, host);
        query.Step();
        return query.IsNull(0) ? std::nullopt : std::optional<std::int64_t>(query.Int(0));
    };
    // Minute rows from the first one still kept; hour rows before it, and
    // for its hour too when that hour is built, so nothing is counted twice.
    const std::optional<std::int64_t> firstMinute = first("SELECT min(minute) FROM minutes WHERE host = ?");
    // Without minute rows the boundary lies beyond any real time: every hour row in range is read
    // and no minute rows.
    std::int64_t minutesFrom = firstMinute.value_or(INT64_MAX / 120);
    std::int64_t hoursTo = minutesFrom / 60;
    // First minute 125 lies in hour 2: if hour 2 is built, the boundary moves to minute 180 and
    // hour 2 is read from hours; otherwise hours stop before 2 and minutes start at 125.
    if (firstMinute && minutesFrom % 60 != 0) {
        Statement built = db.Prepare("SELECT 1 FROM hours WHERE host = ? AND hour = ?");
        built.Bind(1, host).Bind(2, hoursTo);
        if (built.Step()) minutesFrom = ++hoursTo * 60;
    }
    // Columns of an hour or more: minute rows only after the last hour built.
    if (firstMinute && columnMs >= 3600'000) {
        if (const std::optional<std::int64_t> lastHour = first("SELECT max(hour) FROM hours WHERE host = ?");
            lastHour && *lastHour >= hoursTo) {
            hoursTo = *lastHour + 1;
            minutesFrom = hoursTo * 60;
        }
    }
    // The range's end is exclusive: a range ending at 7,200,000 ms reads hours before 2 and
    // minutes before 120.
    const std::int64_t fromHour = UnitsFrom(range.beginMs, 3600), toHour = UnitsFrom(range.endMs - 1, 3600) + 1;
    const std::int64_t fromMinute = UnitsFrom(range.beginMs, 60), toMinute = UnitsFrom(range.endMs - 1, 60) + 1;
    ReadTable(db,
              "SELECT hour, sent, answered, min_us, median_us, max_us, jitter_us FROM hours"
              " WHERE host = ? AND hour >= ? AND hour < ? ORDER BY hour",
              host, fromHour, std::min(toHour, hoursTo), 3600, results.rows);
    ReadTable(db,
              "SELECT minute, sent, answered, min_us, median_us, max_us, jitter_us FROM minutes"
              " WHERE host = ? AND minute >= ? AND minute < ? ORDER BY minute",
              host, std::max(fromMinute, minutesFrom), toMinute, 60, results.rows);
}

void ResultsReader::ReadOutages(HostResults& results, TimeRange range)
{
    // An outage is kept when it began before the range ends and is still open, ended after the
    // range starts, or began at or after that start; the last case keeps one that began and ended
    // exactly at the start.
    Statement query = db_->Prepare(
        "SELECT began, ended, reason, ended_by FROM outages"
        " WHERE host = ? AND began < ? AND (ended IS NULL OR ended > ? OR began >= ?) ORDER BY began");
    query.Bind(1, results.host.id).Bind(2, range.endMs).Bind(3, range.beginMs).Bind(4, range.beginMs);
    while (query.Step()) {
        OutageRow outage{query.Int(0), std::nullopt, query.Text(2), query.Text(3)};
        if (!query.IsNull(1)) outage.endedMs = query.Int(1);
        results.outages.push_back(std::move(outage));
    }
}

}  // namespace vigil
