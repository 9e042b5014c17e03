#pragma once

#include "About/Window/TAboutFrm.h"
#include "History/Window/THistoryFrm.h"
#include "MainForm/Window/TMainFrm.h"
#include "Metrics/HostFigures.h"
#include "Metrics/MetricsServer.h"
#include "Metrics/TableHostsWatch.h"
#include "Program/ResultsStore.h"
#include "Results/Window/TGraphFrm.h"
#include "Settings/Window/TSettingsFrm.h"

namespace vigil {

// The program's windows, created in start-up order (the main window
// first, then the about, settings, history and graph windows, hidden) and
// joined to each other, and the results store and the metrics that listen
// to the monitor; the settings place the metrics' server. Showing MainFrm
// runs the start-up loads.
class VigilWindows {
public:
    VigilWindows(EchoProbe& probe, SettingsValues& settings, HistoryLog& history);
    ~VigilWindows();
    VigilWindows(const VigilWindows&) = delete;
    VigilWindows& operator=(const VigilWindows&) = delete;

    TMainFrm MainFrm;
    TAboutFrm AboutFrm;
    TSettingsFrm SettingsFrm;
    THistoryFrm HistoryFrm;
    TGraphFrm GraphFrm;
    ResultsStore Results;

    const MetricsEndpoint& Metrics() const { return metricsEndpoint_; }

private:
    SettingsValues& settings_;
    MetricsBoard metricsBoard_;
    TableHostsWatch tableHostsWatch_;
    // Last, so that its server, which reads the board, ends first.
    MetricsEndpoint metricsEndpoint_;
};

}  // namespace vigil
