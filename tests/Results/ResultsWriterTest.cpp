// The writer thread and the file: what it makes, what it refuses to touch,
// what it does when writes fail, and what it deletes as time goes by.
#include "ResultsFixture.h"

#include "Results/Schema.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vigil {
namespace {

using test::Day0Ms;
using test::DayMs;
using test::MinuteMs;

class ResultsWriterTest : public test::ResultsFileTest {};

// No OpenFile job is sent: the rows alone make the writer create the file.
TEST_F(ResultsWriterTest, ANewFileGetsTheTablesItsVersionAndMarkAndTheRowsSent)
{
    Writer();
    Write({test::Minute("10.0.0.1", Day0Ms), test::Minute("10.0.0.1", Day0Ms + MinuteMs),
           OutageBegun{test::Host("10.0.0.1"), Day0Ms + 5000, "No response from"}});
    writer->Finish();
    Database db(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db.QueryInt("PRAGMA user_version"), schema::SchemaVersion);
    EXPECT_EQ(db.QueryInt("PRAGMA application_id"), schema::ApplicationId);
    // Bytes 18 and 19 of an SQLite header are the write and read format versions, and both are 2
    // in write-ahead log mode.
    EXPECT_EQ(test::ReadFile(path).substr(18, 2), std::string("\x02\x02", 2)) << "write-ahead log";
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM minutes JOIN hosts ON hosts.id = minutes.host WHERE address = '10.0.0.1'"), 2);
    // An OutageBegun makes a row that has no end yet.
    EXPECT_EQ(db.QueryInt("SELECT count(*) FROM outages WHERE ended IS NULL AND began = " + std::to_string(Day0Ms + 5000)), 1);
    EXPECT_TRUE(Reports().empty());
}

// Makes a file of Vigil's with one host's minute in it.
void MakeVigilsFile(test::ResultsFileTest& t)
{
    // Finish makes the file whole before a case changes it.
    t.Writer();
    t.Write({test::Minute("10.0.0.1", Day0Ms)});
    t.writer->Finish();
}

struct RefusedCase {
    const char* what;
    void (*make)(test::ResultsFileTest& t);
    const char* why;
};

const RefusedCase RefusedCases[] = {
    {"a text file", [](test::ResultsFileTest& t) { test::WriteFile(t.path, "my notes\n"); }, "is not Vigil's"},
    {"another program's database",
     [](test::ResultsFileTest& t) {
         Database other(t.path, Database::Mode::Create);
         // A table of the same name is not enough for the file to count as Vigil's.
         other.Exec("CREATE TABLE minutes (x); INSERT INTO minutes VALUES (1)");
     },
     "is not Vigil's"},
    {"a newer Vigil's file",
     [](test::ResultsFileTest& t) {
         MakeVigilsFile(t);
         Database db(t.path, Database::Mode::ReadWrite);
         // One version past the one this program knows.
         db.Exec("PRAGMA user_version = " + std::to_string(schema::SchemaVersion + 1));
     },
     "newer Vigil"},
    {"a damaged file",
     [](test::ResultsFileTest& t) {
         MakeVigilsFile(t);
         std::string bytes = test::ReadFile(t.path);
         // Overwriting bytes 4096 to 12287 leaves the first 4096 bytes as they were, so the damage
         // lies past the start of the file.
         ASSERT_GT(bytes.size(), 3 * 4096u);
         for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = '\xA5';  // the pages after the first
         test::WriteFile(t.path, bytes);
     },
     "is damaged"},
};

TEST_F(ResultsWriterTest, AFileNotVigilsOrDamagedOrNewerIsLeftByteForByteWithOneBox)
{
    for (const RefusedCase& c : RefusedCases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no file and no reports, and Writer() below replaces the previous
        // case's writer.
        std::filesystem::remove(path);
        reports.clear();
        c.make(*this);
        const std::string before = test::ReadFile(path);
        Writer();
        // Two batches, with an OpenFile, rows and an outage, must all be refused with a single
        // report.
        Write({OpenFile{}, test::Minute("10.0.0.2", Day0Ms + MinuteMs)});
        Write({OutageBegun{test::Host("10.0.0.2"), Day0Ms, "No response from"}, test::Minute("10.0.0.2", Day0Ms + 2 * MinuteMs)});
        writer->Finish();
        EXPECT_EQ(test::ReadFile(path), before);
        // No side file, such as SQLite's -wal or -shm, appears beside it.
        EXPECT_EQ(test::Listing(dir.path()), std::vector<std::string>{"Vigil.db"});
        const auto told = Reports();
        ASSERT_EQ(told.size(), 1u) << "one box, recording stays off";
        EXPECT_NE(told[0].find(path), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.why), std::string::npos) << told[0];
    }
}

TEST_F(ResultsWriterTest, RecordingSwitchedOnAgainTriesARefusedFileAgain)
{
    test::WriteFile(path, "my notes\n");
    Writer();
    Write({OpenFile{}, test::Minute("a", Day0Ms)});
    // Taken away after the refusal, so a retry would find no file and could create one.
    std::filesystem::remove(path);  // the user moved it away
    Write({test::Minute("a", Day0Ms + MinuteMs)});
    EXPECT_FALSE(std::filesystem::exists(path)) << "recording stays off until switched on again";
    // CloseFile followed by OpenFile is how switching on again reaches the writer; the file is now
    // created and holds only this last minute, so the rows sent while it was refused were not
    // kept.
    Write({CloseFile{}, OpenFile{}, test::Minute("a", Day0Ms + 2 * MinuteMs)});
    writer->Finish();
    EXPECT_EQ(Count("SELECT count(*) FROM minutes"), 1);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ResultsWriterTest, AReadOnlyFolderIsToldOnceAndWhatWasHeldIsWrittenOnceWritable)
{
    // The folder is made read-only by a mount, which needs root.
    VIGIL_REQUIRE_ROOT();
    MakeVigilsFile(*this);
    test::MountReadOnly(dir.path());
    // With a retry every 20 ms, the held rows reach the file soon after the folder is writable
    // again.
    Writer({.retryEvery = std::chrono::milliseconds(20)});
    Write({test::Minute("10.0.0.1", Day0Ms + MinuteMs), OutageBegun{test::Host("10.0.0.1"), Day0Ms + 70'000, "No response from"}});
    Write({test::Minute("10.0.0.1", Day0Ms + 2 * MinuteMs)});
    EXPECT_EQ(Reports().size(), 1u);
    test::Unmount(dir.path());
    Write({test::Minute("10.0.0.1", Day0Ms + 3 * MinuteMs)});
    writer->Finish();
    // One minute from MakeVigilsFile, two held while the folder was read-only and one sent after
    // it became writable make four.
    EXPECT_EQ(Count("SELECT count(*) FROM minutes"), 4);
    EXPECT_EQ(Count("SELECT count(*) FROM outages"), 1);
    ASSERT_EQ(Reports().size(), 1u) << "failing writes are told once";
    EXPECT_NE(Reports()[0].find("cannot be written"), std::string::npos) << Reports()[0];
}

TEST_F(ResultsWriterTest, WhatCannotBeWrittenIsHeldForAnHourThenDropped)
{
    VIGIL_REQUIRE_ROOT();
    test::MountReadOnly(dir.path());
    Writer({.retryEvery = std::chrono::milliseconds(20)});
    Write({test::Minute("10.0.0.1", Day0Ms + MinuteMs)});
    // Just over an hour after the held row, so the next write drops it.
    nowMs += 3'600'001;
    test::TempDir logDir;
    const std::string log = logDir.File("stderr");
    {
        // Standard error goes to this file while the next batch is sent, so the line the writer
        // prints on dropping can be read.
        const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        test::Redirected toFile(2, file);
        ::close(file);
        Write({test::Minute("10.0.0.1", Day0Ms + 61 * MinuteMs)});
    }
    EXPECT_EQ(test::ReadFile(log), path + ": 1 results that could not be written were dropped after an hour.\n");
    test::Unmount(dir.path());
    Write({test::Minute("10.0.0.1", Day0Ms + 62 * MinuteMs)});
    writer->Finish();
    // The minute 61 row was held in turn, so once the folder is writable the file gets it and
    // minute 62.
    EXPECT_EQ(Count("SELECT count(*) FROM minutes"), 2) << "the row held over an hour was dropped";
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ResultsWriterTest, MinutesGoAfterEightDaysHoursAndOutagesAfterFourHundred)
{
    Writer();
    Write({test::Minute("a", Day0Ms), OutageBegun{test::Host("a"), Day0Ms + 1000, "No response from"},
           OutageEnded{"a", Day0Ms + 1000, Day0Ms + 2000, "answer"}});
    // Nine days on, the next write deletes the minutes older than eight days, after first building
    // their hour.
    nowMs += 9 * DayMs;
    Write({test::Minute("a", nowMs)});
    EXPECT_EQ(Count("SELECT count(*) FROM minutes WHERE minute = " + std::to_string(Day0Ms / MinuteMs)), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM hours WHERE hour = " + std::to_string(Day0Ms / 3'600'000)), 1)
        << "its hour was built before the minute went";
    EXPECT_EQ(Count("SELECT count(*) FROM outages"), 1);
    // At day 401, the first hour and the outage, which are over 400 days old, go; day 9's hour is
    // 392 days old and stays.
    nowMs += 392 * DayMs;  // day 401
    Write({test::Minute("a", nowMs)});
    writer->Finish();
    EXPECT_EQ(Count("SELECT count(*) FROM hours WHERE hour = " + std::to_string(Day0Ms / 3'600'000)), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM hours"), 1) << "day 9's hour stays";
    EXPECT_EQ(Count("SELECT count(*) FROM outages"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM minutes"), 1);
}

TEST_F(ResultsWriterTest, AnOutageLeftOpenEndsAtItsHostsLastMinuteAsUnknownAtTheNextOpening)
{
    Writer();
    // a's minutes are Day0 and Day0 + 3 minutes, and its outage began inside minute 2; b has no
    // minute at all.
    Write({test::Minute("a", Day0Ms), test::Minute("a", Day0Ms + 3 * MinuteMs),
           OutageBegun{test::Host("a"), Day0Ms + 2 * MinuteMs + 500, "No response from"},
           OutageBegun{test::Host("b"), Day0Ms + 3 * MinuteMs + 500, "Connection refused by"}});
    writer->Finish();  // killed before anything ended them
    Writer();
    // OpenFile comes before the new minute, so a's last minute at the closing is still minute 3,
    // which ends at Day0 + 4 minutes.
    Write({OpenFile{}, test::Minute("a", Day0Ms + 10 * MinuteMs)});
    writer->Finish();
    Database db(path, Database::Mode::ReadOnly);
    // Ordered by began, a's outage comes first.
    Statement outages = db.Prepare("SELECT began, ended, ended_by FROM outages ORDER BY began");
    ASSERT_TRUE(outages.Step());
    EXPECT_EQ(outages.Int(1), Day0Ms + 4 * MinuteMs) << "the end of a's last recorded minute";
    EXPECT_EQ(outages.Text(2), "unknown");
    ASSERT_TRUE(outages.Step());
    EXPECT_EQ(outages.Int(1), outages.Int(0)) << "b has no minute: it ends where it began";
    EXPECT_EQ(outages.Text(2), "unknown");
}

TEST_F(ResultsWriterTest, ALateRowOfAMinuteMergesAndItsBuiltHourIsBuiltAgain)
{
    Writer();
    Write({test::Minute("a", Day0Ms, {60, 60, 100, 200, 300, 10})});
    // Two hours on, the next row lets the writer build the hour of Day0's minute.
    nowMs += 2 * 3'600'000;
    Write({test::Minute("a", Day0Ms + MinuteMs)});
    // A late row of Day0's minute with no answers merges into it: 60 + 30 = 90 sent, and the hour
    // is built again as 90 + the 60 of the next minute = 150.
    Write({test::Minute("a", Day0Ms, {30, 0, {}, {}, {}, {}})});
    writer->Finish();
    Database db(path, Database::Mode::ReadOnly);
    EXPECT_EQ(db.QueryInt("SELECT sent FROM minutes WHERE minute = " + std::to_string(Day0Ms / MinuteMs)), 90);
    EXPECT_EQ(db.QueryInt("SELECT sent FROM hours"), 150);
}

}  // namespace
}  // namespace vigil
