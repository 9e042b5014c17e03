#pragma once

// Keeping every result in Vigil.db: the recorder listens to the monitor's
// outcomes on the window's thread, the writer thread does the disk, and its
// troubles are shown through the general error handler.
#include "Results/ResultsRecorder.h"
#include "Results/ResultsWriter.h"

#include <atomic>
#include <memory>

namespace vigil {

class HostMonitor;
class SettingsValues;

class ResultsStore {
public:
    ResultsStore(HostMonitor& monitor, const SettingsValues& settings);
    ~ResultsStore();
    ResultsStore(const ResultsStore&) = delete;
    ResultsStore& operator=(const ResultsStore&) = delete;

    // The minute in progress of each host, for a view of the results.
    const LiveMinutes& Live() const { return recorder_; }
    // Writes what is held and waits for the writer at most two seconds:
    // at Exit, after the monitor has told the end of monitoring.
    void Finish();

private:
    HostMonitor& monitor_;
    // Cleared before the windows go, so that a writer left to end by
    // itself shows nothing more.
    std::shared_ptr<std::atomic<bool>> showing_;
    ResultsWriter writer_;
    ResultsRecorder recorder_;
};

}  // namespace vigil
