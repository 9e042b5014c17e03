/*
 * Writes the recorder's rows into the tables on the writer's side; the statements used per row are
 * prepared once in the constructor and reused by binding, running or stepping, then resetting.
 * hosts_ remembers each address's id and the facts last written, so a host row is upserted only
 * when its facts change. A minute written again is merged with the stored row, and a minute
 * landing in an hour already built rebuilds that hour. BuildHours builds hours in batches and
 * Purge deletes old rows, each working host by host in its own transaction.
 */
#include "Results/ResultsTables.h"

#include <map>

namespace vigil {

namespace {

constexpr const char* FigureColumns = "sent, answered, min_us, median_us, max_us, jitter_us";

// Binds sent and answered, then the four times in order from first + 2; an empty time is bound as
// NULL. With first 3, the jitter lands at 8.
void BindFigures(Statement& statement, int first, const Figures& figures)
{
    statement.Bind(first, figures.sent).Bind(first + 1, figures.answered);
    int index = first + 2;
    for (const auto& value : {figures.minUs, figures.medianUs, figures.maxUs, figures.jitterUs}) {
        if (value)
            statement.Bind(index, *value);
        else
            statement.BindNull(index);
        ++index;
    }
}

Figures ReadFigures(const Statement& statement, int first)
{
    Figures figures{statement.Int(first), statement.Int(first + 1), {}, {}, {}, {}};
    std::optional<std::int64_t>* values[] = {&figures.minUs, &figures.medianUs, &figures.maxUs, &figures.jitterUs};
    for (int i = 0; i < 4; ++i)
        if (!statement.IsNull(first + 2 + i)) *values[i] = statement.Int(first + 2 + i);
    return figures;
}

// Makes the first piece a std::string so that + can join the constant column list.
std::string Sql(const std::string& text) { return text; }

}  // namespace

// The host upsert keeps the stored name when the new one is empty; beginning an outage inserts
// nothing when that host already has one with the same start, and ending one touches only a row
// still open, so a begin or end sent twice changes nothing.
ResultsTables::ResultsTables(Database& db)
    : db_(db),
      upsertHost_(db.Prepare("INSERT INTO hosts (address, name, location, description, comment) VALUES (?1, ?2, ?3, ?4, ?5)"
                             " ON CONFLICT (address) DO UPDATE SET"
                             " name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE name END,"
                             " location = excluded.location, description = excluded.description, comment = excluded.comment")),
      hostId_(db.Prepare("SELECT id FROM hosts WHERE address = ?")),
      readMinute_(db.Prepare(Sql("SELECT ") + FigureColumns + " FROM minutes WHERE host = ? AND minute = ?")),
      writeMinute_(db.Prepare(Sql("INSERT OR REPLACE INTO minutes (host, minute, ") + FigureColumns +
                              ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
      hourExists_(db.Prepare("SELECT 1 FROM hours WHERE host = ? AND hour = ?")),
      lastHour_(db.Prepare("SELECT max(hour) FROM hours WHERE host = ?")),
      firstMinute_(db.Prepare("SELECT min(minute) FROM minutes WHERE host = ?")),
      hourMinutes_(db.Prepare(Sql("SELECT minute, ") + FigureColumns +
                              " FROM minutes WHERE host = ? AND minute >= ? AND minute < ? ORDER BY minute")),
      writeHour_(db.Prepare(Sql("INSERT OR REPLACE INTO hours (host, hour, ") + FigureColumns +
                            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
      beginOutage_(db.Prepare("INSERT INTO outages (host, began, reason) SELECT ?1, ?2, ?3"
                              " WHERE NOT EXISTS (SELECT 1 FROM outages WHERE host = ?1 AND began = ?2)")),
      endOutage_(db.Prepare("UPDATE outages SET ended = ?3, ended_by = ?4 WHERE host = ?1 AND began = ?2 AND ended IS NULL"))
{
}

std::int64_t ResultsTables::HostId(const HostFacts& host)
{
    const auto known = hosts_.find(host.address);
    // A cached id is reused only when every fact matches the ones last written; a changed fact
    // upserts the row again.
    if (known != hosts_.end() && known->second.second == host) return known->second.first;
    upsertHost_.Bind(1, host.address).Bind(2, host.name).Bind(3, host.location).Bind(4, host.description).Bind(5, host.comment);
    upsertHost_.Run();
    // The id stays the address's own, since the upsert updates the row for that address in place.
    const std::int64_t id = KnownId(host.address);
    hosts_[host.address] = {id, host};
    return id;
}

std::int64_t ResultsTables::KnownId(const std::string& address)
{
    const auto known = hosts_.find(address);
    if (known != hosts_.end()) return known->second.first;
    hostId_.Bind(1, address);
    const bool found = hostId_.Step();
    // -1 when the address has no row; the statement is reset either way so that it can be bound
    // again.
    const std::int64_t id = found ? hostId_.Int(0) : -1;
    hostId_.Reset();
    return id;
}

void ResultsTables::WriteMinute(const MinuteRow& row)
{
    const std::int64_t host = HostId(row.host);
    Figures figures = row.figures;
    readMinute_.Bind(1, host).Bind(2, row.minute);
    // A minute already stored is merged with the new figures, so a minute written in two parts
    // counts both.
    if (readMinute_.Step()) figures = MergeRows(ReadFigures(readMinute_, 0), figures);
    readMinute_.Reset();
    writeMinute_.Bind(1, host).Bind(2, row.minute);
    BindFigures(writeMinute_, 3, figures);
    writeMinute_.Run();
    writeMinute_.Reset();

    // A minute landing in an hour already built rebuilds that hour from all its minutes, so the
    // hour row includes it.
    const std::int64_t hour = row.minute / 60;
    hourExists_.Bind(1, host).Bind(2, hour);
    const bool built = hourExists_.Step();
    hourExists_.Reset();
    if (built) BuildHour(host, hour);
}

void ResultsTables::BeginOutage(const OutageBegun& outage)
{
    beginOutage_.Bind(1, HostId(outage.host)).Bind(2, outage.beganMs).Bind(3, outage.reason);
    beginOutage_.Run();
    beginOutage_.Reset();
}

void ResultsTables::EndOutage(const OutageEnded& outage)
{
    const std::int64_t host = KnownId(outage.address);
    // An end for an address with no host row writes nothing and makes no row.
    if (host < 0) return;
    endOutage_.Bind(1, host).Bind(2, outage.beganMs).Bind(3, outage.endedMs).Bind(4, outage.endedBy);
    endOutage_.Run();
    endOutage_.Reset();
}

void ResultsTables::BuildHour(std::int64_t host, std::int64_t hour)
{
    std::vector<Figures> minutes;
    hourMinutes_.Bind(1, host).Bind(2, hour * 60).Bind(3, hour * 60 + 60);
    while (hourMinutes_.Step()) minutes.push_back(ReadFigures(hourMinutes_, 1));
    hourMinutes_.Reset();
    if (minutes.empty()) return;
    writeHour_.Bind(1, host).Bind(2, hour);
    BindFigures(writeHour_, 3, SummarizeHour(minutes));
    writeHour_.Run();
    writeHour_.Reset();
}

std::vector<std::int64_t> ResultsTables::HostIds()
{
    std::vector<std::int64_t> ids;
    Statement all = db_.Prepare("SELECT id FROM hosts ORDER BY id");
    while (all.Step()) ids.push_back(all.Int(0));
    return ids;
}

void ResultsTables::BuildHours(std::int64_t hour)
{
    for (const std::int64_t host : HostIds()) {
        lastHour_.Bind(1, host);
        std::optional<std::int64_t> from;
        // Hours are built from the one after the last built, or else from the first minute's hour,
        // up to but not including hour.
        if (lastHour_.Step() && !lastHour_.IsNull(0)) from = lastHour_.Int(0) + 1;
        lastHour_.Reset();
        if (!from) {
            firstMinute_.Bind(1, host);
            if (firstMinute_.Step() && !firstMinute_.IsNull(0)) from = firstMinute_.Int(0) / 60;
            firstMinute_.Reset();
        }
        // A host with no rows, or one built up to hour already, is skipped. With last built hour
        // 10 and hour 13, minutes 660 to 779 become hours 11 and 12.
        if (!from || *from >= hour) continue;
        // Only the hours that hold minutes: one pass over them.
        std::map<std::int64_t, std::vector<Figures>> hours;
        hourMinutes_.Bind(1, host).Bind(2, *from * 60).Bind(3, hour * 60);
        while (hourMinutes_.Step()) hours[hourMinutes_.Int(0) / 60].push_back(ReadFigures(hourMinutes_, 1));
        hourMinutes_.Reset();
        // Each host's hours are written in one transaction.
        Transaction transaction(db_);
        for (const auto& [number, minutes] : hours) {
            writeHour_.Bind(1, host).Bind(2, number);
            BindFigures(writeHour_, 3, SummarizeHour(minutes));
            writeHour_.Run();
            writeHour_.Reset();
        }
        transaction.Commit();
    }
}

void ResultsTables::Purge(std::int64_t minute, std::int64_t hour, std::int64_t beganMs)
{
    Statement minutes = db_.Prepare("DELETE FROM minutes WHERE host = ? AND minute < ?");
    Statement hours = db_.Prepare("DELETE FROM hours WHERE host = ? AND hour < ?");
    // Open outages are kept however old they are.
    Statement outages = db_.Prepare("DELETE FROM outages WHERE host = ? AND began < ? AND ended IS NOT NULL");
    for (const std::int64_t host : HostIds()) {
        Transaction transaction(db_);
        minutes.Bind(1, host).Bind(2, minute).Run();
        hours.Bind(1, host).Bind(2, hour).Run();
        outages.Bind(1, host).Bind(2, beganMs).Run();
        transaction.Commit();
    }
}

}  // namespace vigil
