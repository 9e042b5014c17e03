/*
 * Carries SIGTERM, SIGHUP and SIGINT into the event loop through a pipe, and joins the session's
 * save and quit requests to the monitor. A QSocketNotifier on the pipe's read end calls
 * SignalArrived on the window's thread, which drains the pipe and runs Shutdown. Both monitor
 * calls send their errors to stderr with a "Vigil: " prefix.
 */
#include "Program/ShutdownRequests.h"

#include "Common/Errors.h"
#include "MainForm/HostMonitor.h"
#include "Program/VigilApplication.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace vigil {
namespace {

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};
// The handler can reach the pipe only through this global; both ends are -1 while no pipe is open.
int wakePipe[2] = {-1, -1};

void WakeEventLoop(int)
{
    // errno is saved and restored around the write because the handler may interrupt code that is
    // about to read errno. A failed write on a full pipe is ignored, since a byte is already
    // waiting.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

void ReportToStderr(const std::string& message)
{
    std::cerr << "Vigil: " << ErrorBoxText(message) << std::endl;
}

}  // namespace

ShutdownRequests::ShutdownRequests(HostMonitor& monitor, QObject* parent) : QObject(parent), monitor_(monitor)
{
    // Without a pipe, no handler is installed and notifier_ stays null, so the destructor leaves
    // the signals as they were.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ShutdownRequests::SignalArrived);
        struct sigaction action{};
        action.sa_handler = WakeEventLoop;
        sigemptyset(&action.sa_mask);
        // SA_RESTART makes calls that a signal interrupts resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        for (int signal : Signals) ::sigaction(signal, &action, nullptr);
    }
    // The session may go on after its request to save (a checkpoint, a
    // cancelled logout): the program saves and runs on. Its request to quit
    // ends the program.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &ShutdownRequests::SaveForSession);
    if (auto* app = qobject_cast<VigilApplication*>(qApp))
        connect(app, &VigilApplication::quitRequested, this, &ShutdownRequests::Shutdown);
}

ShutdownRequests::~ShutdownRequests()
{
    if (!notifier_) return;
    for (int signal : Signals) ::signal(signal, SIG_DFL);
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

void ShutdownRequests::SignalArrived()
{
    char bytes[16];
    // Reads until the non-blocking pipe is empty, so signals that arrive together run Shutdown
    // once.
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {}
    Shutdown();
}

void ShutdownRequests::Shutdown()
{
    monitor_.ExitAtShutdown(ReportToStderr);
}

void ShutdownRequests::SaveForSession()
{
    monitor_.SaveForSession(ReportToStderr);
}

}  // namespace vigil
