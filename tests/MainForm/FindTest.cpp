#include "MainForm/Find.h"

#include "MainForm/MonitorTable.h"

#include <gtest/gtest.h>

namespace vigil {
namespace {

using T = MonitorTable;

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
    EXPECT_EQ(FindHostRow(table, "Server"), 2);
    EXPECT_EQ(FindHostRow(table, "server"), 1);
    EXPECT_EQ(FindHostRow(table, "gateway"), 4);
    EXPECT_EQ(FindHostRow(table, "0.0"), 8);
    EXPECT_EQ(FindHostRow(table, "base"), 499);
    EXPECT_EQ(FindHostRow(table, "Server"), 2) << "the same search again selects the same row";
}

TEST_F(Find, NothingOutsideTheSearchedColumns)
{
    for (const char* text : {"SERVER", "12", "77", "10:00", "Address", "", "server1 "})
        EXPECT_EQ(FindHostRow(table, text), std::nullopt) << text;
}

}  // namespace
}  // namespace vigil
