/*
 * Checks FindHostRow over a MonitorTable filled in SetUp: it returns the first row, from the top,
 * where the address, location, description or comment contains the text byte for byte, with case
 * kept, or nullopt when none does.
 */
#include "MainForm/Find.h"

#include "MainForm/MonitorTable.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

using T = MonitorTable;

// Texts in the Time, Tries and Date columns of row 1 exist only to show that those columns are not
// searched.
class Find : public testing::Test {
protected:
    MonitorTable table;
    void SetUp() override
    {
        table.WriteCaptions();
        table.SetText(T::AddressCol, 1, "server1");
        table.SetText(T::TimeCol, 1, "12");
        table.SetText(T::TriesCol, 1, "77");
        table.SetText(T::DateCol, 1, "12/15/26 10:00:00");
        table.SetText(T::AddressCol, 2, "Server2");
        table.SetText(T::CommentCol, 4, "gateway");
        table.SetText(T::AddressCol, 7, "gateway.example");
        table.SetText(T::AddressCol, 8, "10.0.0.1");
        table.SetText(T::LocationCol, 499, "basement");
    }
};

TEST_F(Find, FirstRowWhoseSearchedColumnsContainTheText)
{
    // Row 1 holds "server1" in lower case, so "Server" first matches row 2; "gateway" finds the
    // comment of row 4 before the address of row 7.
    EXPECT_EQ(FindHostRow(table, "Server"), 2);
    EXPECT_EQ(FindHostRow(table, "server"), 1);
    EXPECT_EQ(FindHostRow(table, "gateway"), 4);
    EXPECT_EQ(FindHostRow(table, "0.0"), 8);
    EXPECT_EQ(FindHostRow(table, "base"), 499);
    EXPECT_EQ(FindHostRow(table, "Server"), 2) << "the same search again selects the same row";
}

TEST_F(Find, NothingOutsideTheSearchedColumns)
{
    // "12", "77" and "10:00" sit only in the unsearched Time, Tries and Date cells; "SERVER" fails
    // on case, and "server1 " fails on its trailing space; the empty text matches no row.
    for (const char* text : {"SERVER", "12", "77", "10:00", "Address", "", "server1 "})
        EXPECT_EQ(FindHostRow(table, text), std::nullopt) << text;
}

TEST_F(Find, Utf8TextsMatchByteForByte)
{
    // The cell bytes are set as escapes so the match is on bytes, whatever the source file's
    // encoding.
    table.SetText(T::LocationCol, 5, "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0 caf\xc3\xa9");  // Москва café
    table.SetText(T::DescriptionCol, 6, "\xe6\x9d\xb1\xe4\xba\xac");                                  // 東京
    EXPECT_EQ(FindHostRow(table, "\xd1\x81\xd0\xba\xd0\xb2"), 5);                                   // скв
    EXPECT_EQ(FindHostRow(table, "caf\xc3\xa9"), 5);
    EXPECT_EQ(FindHostRow(table, "\xe4\xba\xac"), 6);
    // The lower-case letter has different bytes from the capital, so no row matches.
    EXPECT_EQ(FindHostRow(table, "\xd0\xbc"), std::nullopt) << "no case folding: м is not М";
}

}  // namespace
}  // namespace vigil
