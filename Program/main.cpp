#include "Common/FolderLock.h"
#include "Common/StandardDescriptors.h"
#include "Common/Window/MessageBoxes.h"
#include "History/HistoryLog.h"
#include "ICMP/FatalError.h"
#include "ICMP/OpenFilesLimit.h"
#include "ICMP/Ticmp.h"
#include "Program/CommandLine.h"
#include "Program/ShutdownRequests.h"
#include "Program/SingleCopy.h"
#include "Program/VigilApplication.h"
#include "Program/VigilWindows.h"
#include "MainForm/MonitorTable.h"
#include "Pictures/Pictures.h"
#include "Settings/SettingsValues.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    vigil::OpenClosedStandardDescriptors();
    if (const auto status = vigil::HandleCommandLine(argc, argv)) return *status;

    vigil::VigilApplication app(argc, argv);
    app.setWindowIcon(vigil::ProgramIcon());
    app.setDesktopFileName("app.vigil.Vigil");
    vigil::SetFatalErrorReporter(vigil::ShowIcmpErrorBox);
    // One copy per folder, decided before any file is read.
    const vigil::FolderLock folder;
    if (folder.HeldByAnother()) return vigil::RefuseSecondCopy(vigil::SingleCopyName(folder));

    vigil::Ticmp icmp1;
    // A sweep may have a connection request in flight to every host at once.
    if (const auto tooLow = vigil::RaiseOpenFilesLimit(vigil::MonitorTable::LastDataRow))
        std::fprintf(stderr, "%s\n", tooLow->c_str());
    vigil::SettingsValues settings;
    vigil::HistoryLog history;

    vigil::VigilWindows windows(icmp1, settings, history);
    // The sweeps use the probe's sockets; the mode is chosen at each Start,
    // which waits for a probe in flight, so the two never read them at once.
    windows.MainFrm.UseSweep(icmp1.Transport());
    vigil::SingleCopy singleCopy(vigil::SingleCopyName(folder), windows.MainFrm);
    vigil::ShutdownRequests shutdownRequests(windows.MainFrm.Monitor());
    windows.MainFrm.show();
    const int status = app.exec();
    // The monitor told the end of monitoring: the held results are written.
    windows.Results.Finish();
    // A probe may still wait for its reply or its lookup: the files are
    // saved, so end now rather than wait for it.
    if (windows.MainFrm.ProbeWaiting()) std::_Exit(status);
    return status;
}
