#pragma once

#include "About/Window/TAboutFrm.h"
#include "History/Window/THistoryFrm.h"
#include "MainForm/Window/TMainFrm.h"
#include "Results/Window/TGraphFrm.h"
#include "Settings/Window/TSettingsFrm.h"

namespace vigil {

// The program's windows, created in start-up order (the main window
// first, then the about, settings, history and graph windows, hidden) and
// joined to each other. Showing MainFrm runs the start-up loads.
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

private:
    SettingsValues& settings_;
};

}  // namespace vigil
