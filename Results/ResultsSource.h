#pragma once

#include "Results/GraphRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vigil {

// Where the graph reads recorded results. Used on the query thread only.
// A database that cannot be read throws an Error whose text the plot shows.
class ResultsSource {
public:
    virtual ~ResultsSource() = default;
    // The host typed as address: its rows and outages within range, for a
    // plot whose columns are columnMs wide (an hour or more: hour rows
    // wherever they are built). A host the database does not know gives
    // an id of 0 and nothing else.
    virtual HostResults Read(const std::string& address, TimeRange range, std::int64_t columnMs) = 0;
    // Every host of the database, by address, within range.
    virtual std::vector<HostResults> ReadAll(TimeRange range, std::int64_t columnMs) = 0;
};

}  // namespace vigil
