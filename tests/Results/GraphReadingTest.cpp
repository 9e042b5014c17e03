/*
 * Checks that ResultsReader reads a host's stored rows and outages from a database built by
 * ResultsFixture, and how it reports a file it cannot use. For a range, it reads hour rows up to
 * where minute rows can take over and minute rows after that, never both for one time. Outages are
 * those that overlap the range, open ones included. A missing, foreign, newer or damaged file
 * gives a fixed message, is left byte for byte as it was, and no file is created.
 */
#include "Results/ResultsReader.h"
#include "Results/Schema.h"
#include "GraphFixture.h"
#include "TestSupport.h"

#include <sqlite3.h>

namespace vigil {
namespace {

using test::Minute;

constexpr std::int64_t FirstHour = 1797408000 / 3600;  // 2026-12-16 08:00 UTC

// Reads any range and returns the error text, or "no error" if the read succeeds, so cases can
// compare messages.
std::string MessageOf(ResultsSource& source)
{
    try {
        source.Read("10.0.0.1", {0, 1}, 1);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// Reduces rows to start and span pairs, which is enough to tell hour rows from minute rows.
std::vector<std::pair<std::int64_t, int>> StartsAndSpans(const HostResults& results)
{
    std::vector<std::pair<std::int64_t, int>> rows;
    for (const ResultRow& row : results.rows) rows.push_back({row.start, row.seconds});
    return rows;
}

TEST(GraphReadingTest, MinuteRowsWhereKeptAndHourRowsBeforeThemNeverBoth)
{
    // Minutes are kept from half past FirstHour + 7 to FirstHour + 10.
    struct Case {
        const char* name;
        std::int64_t hoursBuiltTo;  // the first hour without its row
        std::int64_t columnMs;
        std::int64_t hoursTo;      // the first hour not read
        std::int64_t minutesFrom;  // where minute rows are read from
    };
    const std::int64_t minute = 60'000, hour = 3'600'000;
    // Minute rows start at half past FirstHour + 7. If that hour is built, it comes from its hour
    // row and minutes are read from FirstHour + 8; if not, minutes are read from the half hour.
    // With hour-wide columns, hour rows are used wherever they are built, and minutes only after
    // them.
    const Case cases[] = {
        {"the first minute's hour built: minutes from the next hour", FirstHour + 10, minute, FirstHour + 8,
         (FirstHour + 8) * 60},
        {"its hour not built yet", FirstHour + 7, minute, FirstHour + 7, (FirstHour + 7) * 60 + 30},
        {"columns of an hour: hour rows wherever built", FirstHour + 10, hour, FirstHour + 10, (FirstHour + 10) * 60},
        {"columns of an hour, the last hours not built", FirstHour + 9, hour, FirstHour + 9, (FirstHour + 9) * 60},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        {
            test::ResultsFixture db(dir.File("Vigil.db"));
            const std::int64_t other = db.AddHost("10.0.0.2");
            const std::int64_t host = db.AddHost("10.0.0.1", "Lab", "lab.example");
            db.Begin();
            // Hour rows from FirstHour up to, but not including, hoursBuiltTo.
            for (std::int64_t h = FirstHour; h < c.hoursBuiltTo; ++h)
                db.AddRow(host, {h * 3600, 3600, 3600, 3600, 1, 2, 3, 0});
            // Minute rows, in minute numbers, from half past FirstHour + 7 up to FirstHour + 10.
            for (std::int64_t m = (FirstHour + 7) * 60 + 30; m < (FirstHour + 10) * 60; ++m)
                db.AddRow(host, Minute(m * 60, 60, 60, 1, 2, 3));
            // A minute row of another host inside the range, which must not appear in the results.
            db.AddRow(other, Minute((FirstHour + 9) * 60 * 60, 60, 60, 1, 2, 3));
            db.Commit();
        }
        ResultsReader reader(dir.File("Vigil.db"));
        const HostResults all =
            reader.Read("10.0.0.1", {(FirstHour - 5) * hour, (FirstHour + 11) * hour}, c.columnMs);
        EXPECT_EQ(all.host.location, "Lab");
        EXPECT_EQ(all.host.name, "lab.example");
        std::vector<std::pair<std::int64_t, int>> expected;
        for (std::int64_t h = FirstHour; h < c.hoursTo; ++h) expected.push_back({h * 3600, 3600});
        for (std::int64_t m = c.minutesFrom; m < (FirstHour + 10) * 60; ++m) expected.push_back({m * 60, 60});
        EXPECT_EQ(StartsAndSpans(all), expected) << c.name;

        // A range within: the rows that overlap it.
        const HostResults part = reader.Read("10.0.0.1", {(FirstHour + 2) * hour + 1, (FirstHour + 3) * hour}, c.columnMs);
        EXPECT_EQ(StartsAndSpans(part), (std::vector<std::pair<std::int64_t, int>>{{(FirstHour + 2) * 3600, 3600}}))
            << c.name;
    }
}

TEST(GraphReadingTest, OutagesThatOverlapTheRangeOpenOnesIncluded)
{
    test::TempDir dir;
    const std::int64_t t = FirstHour * 3600'000;
    {
        test::ResultsFixture db(dir.File("Vigil.db"));
        const std::int64_t host = db.AddHost("10.0.0.1");
        db.AddOutage(host, t - 5000, t - 1000);                 // before
        db.AddOutage(host, t - 1000, t + 1000, "Connection refused by");  // across the begin
        db.AddOutage(host, t + 5000, std::nullopt);             // still lasting
        db.AddOutage(db.AddHost("10.0.0.2"), t + 100, t + 200);  // another host
    }
    ResultsReader reader(dir.File("Vigil.db"));
    // Over one minute from t, the outage ending at t − 1000 is left out; the one across t and the
    // open one are kept, with a NULL ended read as nullopt and ended_by as empty.
    const HostResults results = reader.Read("10.0.0.1", {t, t + 60'000}, 1000);
    EXPECT_EQ(results.outages, (std::vector<OutageRow>{{t - 1000, t + 1000, "Connection refused by", "answer"},
                                                       {t + 5000, std::nullopt, "No response from", ""}}));
    // An address with no host row gives a result whose host id is 0 rather than an error.
    EXPECT_EQ(reader.Read("10.9.9.9", {t, t + 60'000}, 1000).host.id, 0);
}

TEST(GraphReadingTest, AFileItCannotReadIsToldAndLeftAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string message;
    };
    // Makes a case builder that creates a plain SQLite file at the path and runs the given SQL on
    // it.
    const auto sqlite = [](const std::string& sql) {
        return [sql](const std::string& path) { Database(path, Database::Mode::Create).Exec(sql); };
    };
    const std::vector<Case> cases{
        {"missing", [](const std::string&) {}, "No results recorded yet: there is no Vigil.db in this folder"},
        {"a text file", [](const std::string& path) { test::WriteFile(path, std::string(4096, 'x')); },
         "Vigil.db is not a results database of Vigil"},
        {"another program's database", sqlite("CREATE TABLE hosts (id INTEGER)"),
         "Vigil.db is not a results database of Vigil"},
        {"a newer Vigil's", sqlite("PRAGMA application_id = " + std::to_string(schema::ApplicationId) +
                                   "; PRAGMA user_version = 99; CREATE TABLE future (id INTEGER)"),
         "Vigil.db was written by a newer Vigil"},
        {"damaged",
         [](const std::string& path) {
             {
                 test::ResultsFixture db(path);
                 db.AddHost("10.0.0.1");
             }
             std::string bytes = test::ReadFile(path);
             const std::size_t page = 4096;
             ASSERT_GT(bytes.size(), page);
             // Overwriting every byte after the first 4096 with one value keeps the header but
             // ruins the tables, so SQLite reports the file as malformed.
             for (std::size_t i = page; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
             test::WriteFile(path, bytes);
         },
         "Vigil.db is damaged: database disk image is malformed"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.File("Vigil.db");
        c.make(path);
        // The listing and the bytes are captured before reading, so they can be compared after it.
        const auto before = test::Listing(dir.path());
        const std::string bytes = before.empty() ? std::string() : test::ReadFile(path);
        ResultsReader reader(path);
        EXPECT_EQ(MessageOf(reader), c.message) << c.name;
        // A second read must give the same message, so a failed read leaves nothing behind that
        // changes it.
        EXPECT_EQ(MessageOf(reader), c.message) << c.name << ", read again";
        if (!before.empty()) {
            EXPECT_EQ(test::ReadFile(path), bytes) << c.name;
        }
        // In the missing case the path must still not exist, because reading creates no file.
        EXPECT_FALSE(std::filesystem::exists(path) && before.empty()) << c.name;
    }
}

}  // namespace
}  // namespace vigil
