/*
 * Builds every window and listener in member order, then joins them. The main window gets the
 * other windows, and the graph gets the live minutes and the keep-results switch. The metrics
 * board and hosts watch join the monitor. The destructor removes these hooks and listeners in
 * reverse order before the members themselves are destroyed.
 */
#include "Program/VigilWindows.h"

#include "Metrics/Exposition.h"
#include "Metrics/MetricsVersion.h"
#include "Results/ResultsFile.h"
#include "Results/ResultsReader.h"

namespace vigil {

VigilWindows::VigilWindows(EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : MainFrm(probe, settings, history), AboutFrm(&MainFrm), SettingsFrm(settings, MainFrm.Monitor().Commands(), MainFrm.Monitor().PingTimer(), probe, &MainFrm),
      HistoryFrm(history, &MainFrm), GraphFrm(std::make_unique<ResultsReader>(ResultsFileName), &MainFrm),
      Results(MainFrm.Monitor(), settings), settings_(settings), metricsBoard_(ProgramVersion()),
      tableHostsWatch_(MainFrm.Monitor().Table(), metricsBoard_,
                       [this](HostKey key) { return MainFrm.Monitor().TypedAddress(key); }),
      metricsEndpoint_([this] { return ExpositionText(metricsBoard_.Snapshot()); })
{
    MainFrm.SetWindows(&AboutFrm, &SettingsFrm, &HistoryFrm);
    MainFrm.SetGraphWindow(&GraphFrm);
    GraphFrm.SetLiveMinutes(&Results.Live());
    GraphFrm.SetRecordingSwitch([this] { return settings_.AppliedKeepResults(); },
                                [this] { settings_.SwitchKeepResultsOn(); });
    settings_.SetStayOnTopHook([this](bool on) { MainFrm.SetStayOnTop(on); });
    MainFrm.Monitor().Outcomes().Add(&metricsBoard_);
    MainFrm.Monitor().Table().AddListener(&tableHostsWatch_);
    settings_.SetMetricsHook([this](const auto& address) { metricsEndpoint_.MoveTo(address); });
}

VigilWindows::~VigilWindows()
{
    settings_.SetMetricsHook({});
    MainFrm.Monitor().Table().RemoveListener(&tableHostsWatch_);
    MainFrm.Monitor().Outcomes().Remove(&metricsBoard_);
    settings_.SetStayOnTopHook({});
}

}  // namespace vigil
