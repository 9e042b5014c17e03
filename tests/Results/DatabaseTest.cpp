/*
 * Tests the SQLite wrapper against the program's schema. Rows inserted through chained Bind calls
 * are read back with typed getters, and failures surface as DatabaseError carrying SQLite's
 * primary result code. A Transaction keeps its writes only when Commit is called before it is
 * destroyed.
 */
#include "Results/Database.h"
#include "Results/Schema.h"
#include "TestSupport.h"

#include <sqlite3.h>

namespace vigil {
namespace {

TEST(DatabaseTest, SchemaTakesRowsAndStatementsReadThemBack)
{
    test::TempDir dir;
    Database db(dir.File("Vigil.db"), Database::Mode::Create);
    db.Exec(schema::CreateTables);
    db.Prepare("INSERT INTO hosts (address, name) VALUES (?, ?)").Bind(1, std::string_view("10.0.0.1:80")).Bind(2, std::string_view("web")).Run();
    std::int64_t host = db.LastInsertId();
    Statement insert = db.Prepare("INSERT INTO minutes VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, host).Bind(2, std::int64_t{29000000}).Bind(3, std::int64_t{60}).Bind(4, std::int64_t{0});
    // Columns 5 to 8 hold the time figures, left NULL as for a minute without answers.
    for (int column = 5; column <= 8; ++column) insert.BindNull(column);
    insert.Run();

    Statement read = db.Prepare("SELECT h.address, h.name, m.sent, m.median_us FROM minutes m JOIN hosts h ON h.id = m.host");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.Text(0), "10.0.0.1:80");
    EXPECT_EQ(read.Text(1), "web");
    EXPECT_EQ(read.Int(2), 60);
    EXPECT_TRUE(read.IsNull(3));
    // Step returns false once the single joined row is used up.
    EXPECT_FALSE(read.Step());
}

TEST(DatabaseTest, FailuresAreThrownWithSqliteCode)
{
    test::TempDir dir;
    // ReadWrite does not create the file, so opening a missing path throws.
    EXPECT_THROW(Database(dir.File("missing.db"), Database::Mode::ReadWrite), DatabaseError);
    Database db(dir.File("Vigil.db"), Database::Mode::Create);
    db.Exec(schema::CreateTables);
    try {
        db.Prepare("INSERT INTO hosts (address) VALUES ('a')").Run();
        // The test expects the second insert of one address to break a constraint of hosts, so
        // primary() gives SQLITE_CONSTRAINT.
        db.Prepare("INSERT INTO hosts (address) VALUES ('a')").Run();
        FAIL() << "a second row of one address was taken";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.primary(), SQLITE_CONSTRAINT);
    }
    EXPECT_THROW(db.Exec("SELECT nonsense FROM nowhere"), DatabaseError);

    // A second, read-only connection to the same file; writing through it reports SQLITE_READONLY.
    Database reader(dir.File("Vigil.db"), Database::Mode::ReadOnly);
    try {
        reader.Exec("DELETE FROM hosts");
        FAIL() << "a read-only connection wrote";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.primary(), SQLITE_READONLY);
    }
}

TEST(DatabaseTest, TransactionRollsBackUnlessCommitted)
{
    test::TempDir dir;
    Database db(dir.File("Vigil.db"), Database::Mode::Create);
    db.Exec(schema::CreateTables);
    {
        // Leaving this scope without Commit rolls the insert back.
        Transaction transaction(db);
        db.Exec("INSERT INTO hosts (address) VALUES ('dropped')");
    }
    {
        Transaction transaction(db);
        db.Exec("INSERT INTO hosts (address) VALUES ('kept')");
        transaction.Commit();
    }
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM hosts WHERE address = 'kept'"), 1);
    // A total of one shows that 'dropped' left no row.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM hosts"), 1);
}

}  // namespace
}  // namespace vigil
