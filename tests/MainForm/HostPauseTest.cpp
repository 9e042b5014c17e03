// Pauses as the table keeps them and the host list file carries them: with
// their hosts while rows move and Start resets the results, gone with the
// host, and in the file's trailer where today's readers pass over them.
#include "MainForm/HostListFile.h"
#include "MainForm/HostPause.h"
#include "MainForm/LongTextTrailer.h"
#include "MainForm/MonitorTable.h"
#include "MainForm/TableOrder.h"
#include "TestSupport.h"

#include <cstdlib>

namespace vigil {
namespace {

using T = MonitorTable;
using namespace std::chrono_literals;

// The pause used by most tests; its end is the Unix time the file's entries carry.
const HostPause Until14h30{1797085800};  // 2026-12-12 14:30:00 UTC
// A pause with no end, lasting until the host is resumed.
const HostPause UntilResumed{};

class PausesInTheTable : public testing::Test {
protected:
    MonitorTable table;
    // Rows 1–3 hold different hosts, and only the middle one is paused, so a test can tell where
    // the pause went.
    void SetUp() override
    {
        for (int row = 1; row <= 3; ++row) table.SetText(T::AddressCol, row, "10.0.0." + std::to_string(row));
        table.SetPause(2, Until14h30);
    }
};

struct PauseFate {
    const char* name;
    void (*change)(MonitorTable&);
    bool kept;
};

class PauseFates : public PausesInTheTable, public testing::WithParamInterface<PauseFate> {};

// The host is looked up by address after the change, since sorting and packing move it; every
// other row must be unpaused, so the pause never moves to a neighbour.
TEST_P(PauseFates, KeptWithItsHostGoneWithIt)
{
    GetParam().change(table);
    std::optional<int> row;
    for (int r = 1; r <= 3; ++r)
        if (table.Text(T::AddressCol, r) == "10.0.0.2") row = r;
    const bool paused = row && table.Paused(*row);
    EXPECT_EQ(paused, GetParam().kept);
    if (paused) {
        EXPECT_EQ(table.Pause(*row), Until14h30);
    }
    for (int r = 1; r <= 3; ++r) {
        if (r != row) {
            EXPECT_FALSE(table.Paused(r)) << "row " << r;
        }
    }
}

// The autosort case gives row 3 a failed time so sorting moves rows; the packing case empties row
// 1 so the hosts shift up.
INSTANTIATE_TEST_SUITE_P(Changes, PauseFates, testing::Values(
    PauseFate{"StartsResetAndNewKey", [](MonitorTable& t) { t.ResetStringGrid(); }, true},
    PauseFate{"AutosortMovesTheRow", [](MonitorTable& t) { t.SetText(T::TimeCol, 3, "> 9"); SortStringGrid(t); }, true},
    PauseFate{"PackingMovesTheRow", [](MonitorTable& t) { t.ClearRow(1); PackStringGrid(t); }, true},
    PauseFate{"AnotherCellEdited", [](MonitorTable& t) { t.EditText(T::CommentCol, 2, "rebooting"); }, true},
    PauseFate{"TheAddressTypedAgainUnchanged", [](MonitorTable& t) { t.EditText(T::AddressCol, 2, "10.0.0.2"); }, true},
    PauseFate{"TheAddressEdited", [](MonitorTable& t) { t.EditText(T::AddressCol, 2, "10.0.0.2x"); }, false},
    PauseFate{"Clear", [](MonitorTable& t) { t.ClearStringGrid(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// TZ is set and tzset called so the local hour is fixed; the old value is put back, or removed if
// there was none, for the tests that follow.
TEST(PauseText, TheLocalHourAndMinuteOrPausedAlone)
{
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(PauseText(Until14h30), "Paused until 14:30");
    // PauseFrom adds the length to the start: 14:30 plus 8 hours is 22:30 in UTC.
    EXPECT_EQ(PauseText(PauseFrom(1797085800, 8h)), "Paused until 22:30");
    EXPECT_EQ(PauseText(UntilResumed), "Paused");
    EXPECT_EQ(PauseEndText(Until14h30), "until 14:30");
    EXPECT_EQ(PauseEndText(UntilResumed), "");
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    // Kolkata is UTC+5:30, so the same instant reads 20:00 there.
    EXPECT_EQ(PauseText(Until14h30), "Paused until 20:00");
    if (zone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(PauseEntry, EndsAsUnixTimeAndOnlyWellFormedEntriesRead)
{
    EXPECT_EQ(PauseEntry(Until14h30), "1797085800");
    EXPECT_EQ(PauseEntry(UntilResumed), "");
    EXPECT_EQ(PauseFromEntry("1797085800"), Until14h30);
    EXPECT_EQ(PauseFromEntry(""), UntilResumed);
    // Only plain decimal digits that fit are read: a sign, a trailing letter, a leading space, or
    // a number too large gives nullopt instead of a pause.
    for (const char* bad : {"-5", "+5", "12x", " 12", "99999999999999999999999"})
        EXPECT_EQ(PauseFromEntry(bad), std::nullopt) << bad;
}

class PausesInTheFile : public PausesInTheTable {
protected:
    test::TempDir dir;
    std::string path = dir.File("Vigil.lst");
};

TEST_F(PausesInTheFile, ThroughASaveAndALoadEachHostKeepsItsPause)
{
    table.SetPause(3, UntilResumed);
    table.SetText(T::AddressCol, 4, "gateway.branch-office.example");
    SaveStringGrid(table, path);
    MonitorTable loaded;
    LoadStringGrid(loaded, path);
    EXPECT_FALSE(loaded.Paused(1));
    EXPECT_EQ(loaded.Pause(2), Until14h30);
    EXPECT_EQ(loaded.Pause(3), UntilResumed);
    EXPECT_EQ(loaded.Text(T::AddressCol, 4), "gateway.branch-office.example");
}

// The table is encoded with and without row 2's pause to compare the two outputs.
TEST_F(PausesInTheFile, TodaysReaderStillFindsEveryLongTextBesideThePauses)
{
    table.SetText(T::AddressCol, 1, "gateway.branch-office.example");
    const std::string withPauses = HostList::Encode(table);
    table.SetPause(2, std::nullopt);
    const std::string without = HostList::Encode(table);

    // The records are today's; only the trailer grows, and it is still a
    // whole, valid one whose pause entries lie past the table's columns.
    EXPECT_EQ(withPauses.substr(0, HostList::RecordsSize), without.substr(0, HostList::RecordsSize));
    const auto entries = DecodeTrailer(std::string_view(withPauses).substr(HostList::RecordsSize));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "gateway.branch-office.example");
    EXPECT_EQ(entries[1].row, 2);
    // A column at or beyond ColCount fits no cell, so a reader that skips unknown columns passes
    // over the pause entry.
    EXPECT_GE(entries[1].col, T::ColCount);
    EXPECT_EQ(entries[1].text, "1797085800");
}

TEST_F(PausesInTheFile, APauseOfARowWithoutHostOrNotUnderstoodIsDropped)
{
    std::string bytes = HostList::Encode(table).substr(0, HostList::RecordsSize);
    // "soon" is no Unix time, row 3's empty entry means until resumed, and row 7 holds no host;
    // the table's own pause of row 2 is left out of these bytes.
    bytes += EncodeTrailer({{1, HostList::PauseCol, "soon"}, {3, HostList::PauseCol, ""}, {7, HostList::PauseCol, ""}});
    MonitorTable loaded;
    HostList::Decode(loaded, bytes);
    EXPECT_FALSE(loaded.Paused(1));
    EXPECT_FALSE(loaded.Paused(2)) << "the file names no pause for it";
    EXPECT_EQ(loaded.Pause(3), UntilResumed);
    EXPECT_FALSE(loaded.Paused(7));
}

}  // namespace
}  // namespace vigil
