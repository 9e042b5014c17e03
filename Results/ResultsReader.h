#pragma once

#include "Results/Database.h"
#include "Results/ResultsSource.h"

#include <optional>
#include <string>

namespace vigil {


// Reads the results database for the graph, never writing it: minute rows
// where they are still kept, hour rows before them (or wherever they are
// built, for a plot whose columns span an hour or more), and the outages. A
// file that is missing, not Vigil's, newer than this program or damaged
// throws an Error that says so; the next read tries again.
class ResultsReader : public ResultsSource {
public:
    explicit ResultsReader(std::string path) : path_(std::move(path)) {}

    HostResults Read(const std::string& address, TimeRange range, std::int64_t columnMs) override;
    std::vector<HostResults> ReadAll(TimeRange range, std::int64_t columnMs) override;

private:
    std::string path_;
    std::optional<Database> db_;

    // Runs steps on the open database; a failure closes it and is told
    // in the words the plot shows.
    template <typename Steps>
    auto Reading(Steps&& steps);
    Database& Open();
    void ReadRows(HostResults& results, TimeRange range, std::int64_t columnMs);
    void ReadOutages(HostResults& results, TimeRange range);
};

}  // namespace vigil
