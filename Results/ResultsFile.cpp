/*
 * Opens the results file for the writer after judging its first hundred bytes without SQLite: a
 * missing or empty file is made with the tables and stamped, Vigil's own file is checked whole
 * unless the caller already did, and any other file is refused before it is opened for writing.
 * Damage found while making or checking becomes a refusal, other database errors pass on
 * unchanged, and only then are write-ahead mode set and open outages closed.
 */
#include "Results/ResultsFile.h"

#include "Results/Schema.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

namespace vigil {

namespace {

// The 16 bytes a SQLite database file begins with, the closing zero included, hence the explicit
// length.
constexpr std::string_view SqliteMagic{"SQLite format 3\0", 16};

// Reads four bytes most significant first and sign-extends them through int32; bytes 00 00 00 05
// give 5.
std::int64_t BigEndian32(const char* bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return static_cast<std::int32_t>(value);
}

ResultsFileRefused Refusal(const std::string& path, const std::string& why)
{
    return ResultsFileRefused(path + " " + why + "; it is left as it is and results are not kept.");
}

void CreateTables(Database& db)
{
    Transaction transaction(db);
    db.Exec(schema::CreateTables);
    db.Exec("PRAGMA application_id = " + std::to_string(schema::ApplicationId));
    db.Exec("PRAGMA user_version = " + std::to_string(schema::SchemaVersion));
    transaction.Commit();
}

void CheckWhole(Database& db)
{
    Statement check = db.Prepare("PRAGMA quick_check(1)");
    if (check.Step() && check.Text(0) != "ok") throw DamagedFile(db.path(), check.Text(0));
    for (const char* table : schema::TableNames) {
        Statement found = db.Prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?");
        found.Bind(1, std::string_view(table));
        if (!found.Step() || found.Int(0) != 1) throw DamagedFile(db.path(), std::string("the table ") + table + " is missing");
    }
}

void EndUnknownOutages(Database& db)
{
    // An open outage ends where its host's last recorded minute ends, but never before it began,
    // and at its start when the host has no minutes: a last minute of 28,000,000 gives 28,000,001
    // × 60000 = 1,680,000,060,000 ms.
    db.Exec("UPDATE outages SET ended_by = 'unknown', ended = max(began, coalesce("
            "(SELECT (max(minute) + 1) * 60000 FROM minutes WHERE minutes.host = outages.host), began))"
            " WHERE ended IS NULL");
}

}  // namespace

FileKind JudgeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Only a file that does not exist counts as missing; any other failure to open it is an
        // error, not a new file.
        if (errno == ENOENT) return FileKind::Missing;
        throw DatabaseError(SQLITE_CANTOPEN, path + ": " + std::strerror(errno));
    }
    char header[100] = {};
    file.read(header, sizeof header);
    const std::streamsize got = file.gcount();
    if (got == 0) return FileKind::Empty;
    if (got < static_cast<std::streamsize>(sizeof header) || std::string_view(header, 16) != SqliteMagic)
        return FileKind::Foreign;
    // SQLite keeps the application id at offset 68 and the user version at offset 60; an older or
    // equal version is accepted.
    if (BigEndian32(header + 68) != schema::ApplicationId) return FileKind::Foreign;
    if (BigEndian32(header + 60) > schema::SchemaVersion) return FileKind::Newer;
    return FileKind::Vigils;
}

bool IsDamage(const DatabaseError& error)
{
    return error.primary() == SQLITE_CORRUPT || error.primary() == SQLITE_NOTADB;
}

ResultsFileRefused DamagedFile(const std::string& path, const std::string& detail)
{
    return Refusal(path, "is damaged (" + detail + ")");
}

Database OpenResultsFile(const std::string& path, bool checked)
{
    const FileKind kind = JudgeFile(path);
    if (kind == FileKind::Foreign) throw Refusal(path, "is not Vigil's results file");
    if (kind == FileKind::Newer) throw Refusal(path, "was written by a newer Vigil");
    const bool made = kind == FileKind::Missing || kind == FileKind::Empty;
    Database db(path, made ? Database::Mode::Create : Database::Mode::ReadWrite);
    db.Exec("PRAGMA busy_timeout = 1000");
    try {
        if (made)
            CreateTables(db);
        else if (!checked)
            CheckWhole(db);
    } catch (const DatabaseError& error) {
        if (IsDamage(error)) throw DamagedFile(path, error.what());
        throw;
    }
    db.Exec("PRAGMA journal_mode = WAL");
    db.Exec("PRAGMA synchronous = NORMAL");
    EndUnknownOutages(db);
    return db;
}

}  // namespace vigil
