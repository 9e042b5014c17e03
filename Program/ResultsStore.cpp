/*
 * Joins a results writer and recorder to the monitor. The recorder listens from construction until
 * the destructor removes it, before Finish runs. The writer's error reports pass through a shared
 * flag that Finish clears.
 */
#include "Program/ResultsStore.h"

#include "Common/Window/MessageBoxes.h"
#include "MainForm/HostMonitor.h"
#include "Results/ResultsFile.h"
#include "Settings/SettingsValues.h"

namespace vigil {

namespace {

// The report holds its own share of the flag, so the flag stays valid for as long as the writer
// keeps the report.
ResultsWriter::Report ShownWhile(std::shared_ptr<std::atomic<bool>> showing)
{
    // Called on the writer's thread: ReportError posts the box to the
    // window's thread.
    return [showing](const std::string& message) {
        if (*showing) ReportError(message);
    };
}

}  // namespace

ResultsStore::ResultsStore(HostMonitor& monitor, const SettingsValues& settings)
    : monitor_(monitor), showing_(std::make_shared<std::atomic<bool>>(true)),
      writer_(ResultsFileName, ShownWhile(showing_)),
      recorder_(writer_, [&settings] { return settings.AppliedKeepResults(); })
{
    monitor_.Outcomes().Add(&recorder_);
}

ResultsStore::~ResultsStore()
{
    monitor_.Outcomes().Remove(&recorder_);
    Finish();
}

void ResultsStore::Finish()
{
    *showing_ = false;
    writer_.Finish(std::chrono::seconds(2));
}

}  // namespace vigil
