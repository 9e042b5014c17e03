/*
 * Times three table operations on 499 filled rows with Google Benchmark: sorting, packing, and a
 * save followed by a load of the host list file. The sort and pack cases refill the same table
 * before every pass with the timer paused, so each timed pass starts from the same ascending
 * order. The save and load case fills once and works in a fresh temporary folder.
 */
#include "MainForm/HostListFile.h"
#include "MainForm/MonitorTable.h"
#include "MainForm/TableOrder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vigil {
namespace {

// 499 hosts whose times stand in ascending order: every pass of the sort
// finds its greatest text at the far end.
void FillWorstOrder(MonitorTable& table)
{
    for (int row = 1; row <= 499; ++row) {
        table.SetText(MonitorTable::AddressCol, row, "10.0." + std::to_string(row / 256) + "." + std::to_string(row % 256));
        table.SetText(MonitorTable::TimeCol, row, std::to_string(row));
        table.SetText(MonitorTable::CommentCol, row, "rack " + std::to_string(row));
    }
}

void BM_SortStringGrid(benchmark::State& state)
{
    MonitorTable table;
    for (auto _ : state) {
        // Sorting and packing rearrange the table, so it is refilled untimed before each pass.
        state.PauseTiming();
        FillWorstOrder(table);
        state.ResumeTiming();
        SortStringGrid(table);
    }
}
BENCHMARK(BM_SortStringGrid);

void BM_PackStringGrid(benchmark::State& state)
{
    MonitorTable table;
    for (auto _ : state) {
        state.PauseTiming();
        FillWorstOrder(table);
        state.ResumeTiming();
        PackStringGrid(table);
    }
}
BENCHMARK(BM_PackStringGrid);

void BM_SaveAndLoadHostList(benchmark::State& state)
{
    char dir[] = "/tmp/vigil-bench-XXXXXX";
    // Without a temporary folder the case is reported as failed and not run.
    if (!::mkdtemp(dir)) { state.SkipWithError("mkdtemp"); return; }
    const std::string path = std::string(dir) + "/Vigil.lst";
    MonitorTable table;
    FillWorstOrder(table);
    for (auto _ : state) {
        // Each pass overwrites the same file and loads it into a fresh table, so no pass sees a
        // previous pass's rows.
        SaveStringGrid(table, path);
        MonitorTable loaded;
        LoadStringGrid(loaded, path);
        // Keeps the loaded table in use so the load cannot be left out of the timed work.
        benchmark::DoNotOptimize(loaded);
    }
    ::unlink(path.c_str());
    ::rmdir(dir);
}
BENCHMARK(BM_SaveAndLoadHostList);

}  // namespace
}  // namespace vigil
