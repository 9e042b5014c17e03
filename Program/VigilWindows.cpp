#include "Program/VigilWindows.h"

namespace vigil {

VigilWindows::VigilWindows(EchoProbe& probe, SettingsValues& settings, HistoryLog& history)
    : MainFrm(probe, settings, history), AboutFrm(&MainFrm), SettingsFrm(settings, MainFrm.Monitor().Commands(), MainFrm.Monitor().PingTimer(), probe, &MainFrm),
      HistoryFrm(history, &MainFrm), Results(MainFrm.Monitor(), settings), settings_(settings)
{
    MainFrm.SetWindows(&AboutFrm, &SettingsFrm, &HistoryFrm);
    settings_.SetStayOnTopHook([this](bool on) { MainFrm.SetStayOnTop(on); });
}

VigilWindows::~VigilWindows()
{
    settings_.SetStayOnTopHook({});
}

}  // namespace vigil
