/*
 * Wraps the SQLite C API in owning types. Database opens one connection with extended result codes
 * on, and Statement prepares, binds, steps and finalizes on it. Transaction begins when
 * constructed and rolls back on destruction unless Commit has succeeded. Every failure is thrown
 * as a DatabaseError with the code and SQLite's message.
 */
#include "Results/Database.h"

#include <sqlite3.h>

#include <climits>
#include <utility>

namespace vigil {

namespace {

DatabaseError ErrorOf(sqlite3* db, int rc)
{
    // The connection's extended code is kept only when its primary part matches rc. Otherwise rc
    // itself is used, so the code always agrees with the failure in hand.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int code = db ? sqlite3_extended_errcode(db) : rc;
    if ((code & 0xff) != (rc & 0xff)) code = rc;
    return DatabaseError(code, text);
}

int LengthOf(std::string_view text)
{
    // SQLite takes lengths as int, so longer text is refused with SQLITE_TOOBIG before any SQLite
    // call.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw DatabaseError(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
    return static_cast<int>(text.size());
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    int rc = sqlite3_prepare_v2(db, sql.data(), LengthOf(sql), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_finalize accepts null, so it runs whatever prepare left behind.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw ErrorOf(db, rc);
    }
}

// The moved-from statement keeps null handles, and finalizing those in its destructor does
// nothing.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::Check(int rc) const
{
    if (rc != SQLITE_OK) throw ErrorOf(db_, rc);
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    Check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
    Check(sqlite3_bind_text(stmt_, index, text.data(), LengthOf(text), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::BindNull(int index)
{
    Check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool Statement::Step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is taken before the reset, so the message is the step's own; the reset leaves the
    // statement ready to run again.
    DatabaseError error = ErrorOf(db_, rc);
    sqlite3_reset(stmt_);
    throw error;
}

void Statement::Run()
{
    while (Step()) {
    }
    // Bindings are kept, so Run can be called again with the same parameters.
    sqlite3_reset(stmt_);
}

void Statement::Reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::Text(int column) const
{
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    // A NULL column gives an empty string; IsNull tells it apart from empty text. The byte count
    // is read after the text so that it measures the converted text.
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Database::Database(const std::string& path, Mode mode) : path_(path)
{
    // NOMUTEX turns off the connection's own locking, so two threads must not use the connection
    // at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadOnly) flags |= SQLITE_OPEN_READONLY;
    else flags |= SQLITE_OPEN_READWRITE;
    if (mode == Mode::Create) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so the message is read from it
        // before Close frees it.
        DatabaseError error = ErrorOf(db_, rc);
        Close();
        throw error;
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        Close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Database::~Database() { Close(); }

void Database::Close() noexcept
{
    // Statements are owned by their holders, which end before the
    // connection; close_v2 waits for any left over.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::Exec(std::string_view sql)
{
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string why = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw DatabaseError(sqlite3_extended_errcode(db_), why);
    }
}

Statement Database::Prepare(std::string_view sql) { return Statement(db_, sql); }

std::int64_t Database::QueryInt(std::string_view sql)
{
    Statement statement = Prepare(sql);
    // An empty result throws rather than giving zero.
    if (!statement.Step()) throw DatabaseError(SQLITE_MISMATCH, "The query returned no row.");
    return statement.Int(0);
}

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::Changes() const { return sqlite3_changes(db_); }

void Database::Interrupt() { sqlite3_interrupt(db_); }

Transaction::Transaction(Database& db, bool immediate) : db_(db)
{
    // BEGIN IMMEDIATE takes the write lock at once, while a plain BEGIN waits until the first
    // write.
    db_.Exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction()
{
    // Runs ROLLBACK only when Commit has not succeeded and the connection is still inside a
    // transaction. A COMMIT that threw leaves open_ set, so a transaction it left open is rolled
    // back here. The result is not checked, so the destructor never throws.
    if (open_ && db_.handle() && !sqlite3_get_autocommit(db_.handle())) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit()
{
    db_.Exec("COMMIT");
    open_ = false;
}

}  // namespace vigil
