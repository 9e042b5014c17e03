#include "Program/VigilWindows.h"

#include "Results/ResultsReader.h"

namespace vigil {

VigilWindows::VigilWindows(EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : MainFrm(probe, settings, history), AboutFrm(&MainFrm), SettingsFrm(settings, MainFrm.Monitor().Commands(), MainFrm.Monitor().PingTimer(), probe, &MainFrm),
      HistoryFrm(history, &MainFrm), GraphFrm(std::make_unique<ResultsReader>(ResultsDatabaseName), &MainFrm),
      settings_(settings)
{
    MainFrm.SetWindows(&AboutFrm, &SettingsFrm, &HistoryFrm);
    MainFrm.SetGraphWindow(&GraphFrm);
    settings_.SetStayOnTopHook([this](bool on) { MainFrm.SetStayOnTop(on); });
}

VigilWindows::~VigilWindows()
{
    settings_.SetStayOnTopHook({});
}

}  // namespace vigil
