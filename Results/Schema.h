#pragma once

// The tables of Vigil.db. Users query them with sqlite3, so their names and
// columns are part of Vigil's interface: a change that is not an addition
// raises SchemaVersion.
#include <cstdint>

namespace vigil::schema {

// PRAGMA user_version of the tables below.
inline constexpr std::int64_t SchemaVersion = 1;
// PRAGMA application_id: "Vigl", so that a file is known as Vigil's by its
// first hundred bytes alone.
inline constexpr std::int64_t ApplicationId = 0x5669676C;

// Times are Unix times in UTC: minutes and hours are Unix seconds divided by
// 60 and 3600, outages' ends Unix milliseconds. Round-trip times are
// microseconds; they are NULL where no request of the row was answered, the
// jitter also where fewer than two were.
inline constexpr const char* CreateTables = R"sql(
CREATE TABLE hosts (
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    comment TEXT NOT NULL DEFAULT ''
);
CREATE TABLE minutes (
    host INTEGER NOT NULL REFERENCES hosts(id),
    minute INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    min_us INTEGER,
    median_us INTEGER,
    max_us INTEGER,
    jitter_us INTEGER,
    PRIMARY KEY (host, minute)
) WITHOUT ROWID;
CREATE TABLE hours (
    host INTEGER NOT NULL REFERENCES hosts(id),
    hour INTEGER NOT NULL,
    sent INTEGER NOT NULL,
    answered INTEGER NOT NULL,
    min_us INTEGER,
    median_us INTEGER,
    max_us INTEGER,
    jitter_us INTEGER,
    PRIMARY KEY (host, hour)
) WITHOUT ROWID;
CREATE TABLE outages (
    id INTEGER PRIMARY KEY,
    host INTEGER NOT NULL REFERENCES hosts(id),
    began INTEGER NOT NULL,
    ended INTEGER,
    reason TEXT NOT NULL,
    ended_by TEXT CHECK (ended_by IN ('answer', 'stop', 'pause', 'unknown'))
);
CREATE INDEX outages_by_host ON outages (host, began);
)sql";

// The tables Vigil's file must hold.
inline constexpr const char* TableNames[] = {"hosts", "minutes", "hours", "outages"};

}  // namespace vigil::schema
