#include "MainForm/TableOrder.h"

#include "Common/Utf8Text.h"
#include "MainForm/ExchangeSelection.h"
#include "MainForm/MonitorTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

// A response-time text as the sort compares it, worked out once per row;
// the text stays in the table, which does not move it while rows swap.
struct SortKey {
    static constexpr std::size_t MaxExactDigits = 19;

    int rank;
    std::string_view text;    // numbers without their leading zeros
    std::uint64_t value = 0;  // a number's value, when it has at most 19 digits

    static SortKey Of(std::string_view text)
    {
        const int rank = Rank(text);
        if (rank != 2) return {rank, text};
        SortKey key{rank, WithoutLeadingZeros(text)};
        if (key.text.size() <= MaxExactDigits)
            for (char digit : key.text) key.value = key.value * 10 + static_cast<std::uint64_t>(digit - '0');
        return key;
    }

    bool Above(const SortKey& other) const
    {
        if (rank != other.rank) return rank > other.rank;
        if (rank == 2 && text.size() != other.text.size()) return text.size() > other.text.size();
        if (rank == 2 && text.size() <= MaxExactDigits) return value > other.value;
        return text > other.text;  // ordinal: char_traits<char> compares bytes as unsigned
    }
};

// Each of rows 1..n's place in the order, 0 for the first: rows with equal
// keys share a place.
std::vector<int> PlacesByTime(const MonitorTable& table, int n)
{
    std::vector<SortKey> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int row = 1; row <= n; ++row)
        keys.push_back(SortKey::Of(table.Text(MonitorTable::TimeCol, row)));
    std::vector<int> byKey(keys.size());
    for (std::size_t i = 0; i < byKey.size(); ++i) byKey[i] = static_cast<int>(i);
    const auto above = [&](int i, int j) { return keys[static_cast<std::size_t>(i)].Above(keys[static_cast<std::size_t>(j)]); };
    std::sort(byKey.begin(), byKey.end(), above);
    std::vector<int> places(keys.size());
    int place = 0;
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        if (i > 0 && above(byKey[i - 1], byKey[i])) ++place;
        places[static_cast<std::size_t>(byKey[i])] = place;
    }
    return places;
}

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
        for (int col = 0; col < MonitorTable::ColCount; ++col) {
            const std::string& text = table.Text(col, row);
            if (text.size() > PackedTextLength)
                table.SetText(col, row, text.substr(0, Utf8::CutLength(text, PackedTextLength)));
        }
    for (int row = packed; row <= MonitorTable::LastDataRow; ++row)
        table.ClearRow(row);
}

void SortStringGrid(MonitorTable& table)
{
    MonitorTable::Batch batch(table);
    const int n = HostRunLength(table);
    // A selection sort with exchange, kept on purpose: it is not stable, and
    // the order it leaves among equal keys is the order users know.
    SortByExchangeSelection(PlacesByTime(table, n), [&](int a, int b) { table.SwapRows(a + 1, b + 1); });
}

}  // namespace vigil
