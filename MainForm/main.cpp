#include "About/TAboutFrm.h"
#include "History/HistoryLog.h"
#include "History/THistoryFrm.h"
#include "ICMP/FatalError.h"
#include "ICMP/Ticmp.h"
#include "MainForm/TMainFrm.h"
#include "MainForm/VigilApplication.h"
#include "Settings/SettingsValues.h"
#include "Settings/TSettingsFrm.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    vigil::VigilApplication app(argc, argv);
    vigil::SetFatalErrorReporter(vigil::ShowIcmpErrorBox);

    vigil::Ticmp icmp1;
    vigil::SettingsValues settings;
    vigil::HistoryLog history;

    vigil::TMainFrm MainFrm(icmp1, settings, history);
    vigil::TAboutFrm AboutFrm(&MainFrm);
    vigil::TSettingsFrm SettingsFrm(settings, MainFrm, icmp1, &MainFrm);
    vigil::THistoryFrm HistoryFrm(history, &MainFrm);
    MainFrm.SetWindows(&AboutFrm, &SettingsFrm, &HistoryFrm);
    settings.SetStayOnTopHook([&MainFrm](bool on) { MainFrm.SetStayOnTop(on); });

    MainFrm.show();
    const int status = app.exec();
    // A probe may still wait for its reply or its lookup: the files are
    // saved, so end now rather than wait for it.
    if (MainFrm.ProbeWaiting()) std::_Exit(status);
    return status;
}
