#include "MainForm/TableOrder.h"

#include "MainForm/MonitorTable.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vigil {
namespace {

constexpr std::size_t PackedTextLength = 50;

// Failures above plain numbers, numbers above any other text, empty last.
int Rank(std::string_view text)
{
    if (text.empty()) return 0;
    if (text.front() == '>') return 3;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 2;
    return 1;
}

std::string_view WithoutLeadingZeros(std::string_view digits)
{
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// A response-time text as the sort compares it, worked out once per row.
struct SortKey {
    int rank;
    std::string text;  // numbers without their leading zeros

    static SortKey Of(std::string_view text)
    {
        const int rank = Rank(text);
        return {rank, std::string(rank == 2 ? WithoutLeadingZeros(text) : text)};
    }

    bool Above(const SortKey& other) const
    {
        if (rank != other.rank) return rank > other.rank;
        if (rank == 2 && text.size() != other.text.size()) return text.size() > other.text.size();
        return text > other.text;  // ordinal: char_traits<char> compares bytes as unsigned
    }
};

int HostRunLength(const MonitorTable& table)
{
    int n = 0;
    while (n < MonitorTable::LastDataRow && table.HasAddress(n + 1))
        ++n;
    return n;
}

}  // namespace

void PackStringGrid(MonitorTable& table)
{
    MonitorTable::Batch batch(table);
    // Whole rows move, so that each host keeps its results and outcomes.
    int packed = MonitorTable::FirstDataRow;
    for (int row = MonitorTable::FirstDataRow; row <= MonitorTable::LastDataRow; ++row)
        if (table.HasAddress(row)) table.SwapRows(packed++, row);
    for (int row = MonitorTable::FirstDataRow; row < packed; ++row)
        for (int col = 0; col < MonitorTable::ColCount; ++col)
            if (table.Text(col, row).size() > PackedTextLength)
                table.SetText(col, row, table.Text(col, row).substr(0, PackedTextLength));
    for (int row = packed; row <= MonitorTable::LastDataRow; ++row)
        table.ClearRow(row);
}

void SortStringGrid(MonitorTable& table)
{
    MonitorTable::Batch batch(table);
    const int n = HostRunLength(table);
    std::vector<SortKey> keys(static_cast<std::size_t>(n) + 1);
    for (int row = 1; row <= n; ++row)
        keys[static_cast<std::size_t>(row)] = SortKey::Of(table.Text(MonitorTable::TimeCol, row));
    // A selection sort with exchange, kept on purpose: it is not stable, and
    // the order it leaves among equal keys is the order users know.
    for (int a = 1; a < n; ++a) {
        int b = a;
        for (int c = a + 1; c <= n; ++c)
            if (keys[static_cast<std::size_t>(c)].Above(keys[static_cast<std::size_t>(b)]))
                b = c;
        table.SwapRows(a, b);
        std::swap(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    }
}

}  // namespace vigil
