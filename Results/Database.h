#pragma once

// A thin owning wrapper of one SQLite connection and its prepared
// statements: every failure is thrown as a DatabaseError with SQLite's code
// and text.
#include "Common/Errors.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vigil {

class DatabaseError : public Error {
public:
    DatabaseError(int code, const std::string& text) : Error(text), code_(code) {}
    // SQLite's extended result code (SQLITE_FULL, SQLITE_READONLY, ...).
    int code() const { return code_; }
    // The primary result code, without the extended bits.
    int primary() const { return code_ & 0xff; }

private:
    int code_;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters count from 1, as in SQLite.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);

    // Runs one step: true while it has a row to read.
    bool Step();
    // Runs the statement to its end, for one that returns no rows.
    void Run();
    // Makes the statement ready to run again and clears its parameters.
    void Reset();

    // Columns count from 0, as in SQLite.
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    void Check(int rc) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };

    // Opens the file: read-only, read-write (an existing file), or
    // read-write and made when missing.
    Database(const std::string& path, Mode mode);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or more statements that return no rows.
    void Exec(std::string_view sql);
    Statement Prepare(std::string_view sql);
    // The first column of the first row of a query returning a number.
    std::int64_t QueryInt(std::string_view sql);

    std::int64_t LastInsertId() const;
    int Changes() const;
    // Makes a long statement on another thread end with SQLITE_INTERRUPT.
    void Interrupt();

    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

private:
    void Close() noexcept;

    sqlite3* db_ = nullptr;
    std::string path_;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db, bool immediate = true);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void Commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace vigil
