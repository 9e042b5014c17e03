#pragma once

#include <QObject>

class QSocketNotifier;

namespace vigil {

class HostMonitor;

// SIGTERM, SIGHUP and SIGINT, and the desktop session's request to quit,
// run the Exit command once the probe in flight is done; the program then
// ends even when a save fails, whose error goes to stderr. The session's
// request to save saves the host list and the history as they stand, and
// the program runs on. The signal handler only writes a byte into a pipe;
// the event loop reads it and does the rest.
class ShutdownRequests : public QObject {
    Q_OBJECT
public:
    explicit ShutdownRequests(HostMonitor& monitor, QObject* parent = nullptr);
    ~ShutdownRequests() override;

    // What a signal or the session's request to quit runs.
    void Shutdown();
    // What the session's request to save runs.
    void SaveForSession();

private:
    HostMonitor& monitor_;
    QSocketNotifier* notifier_ = nullptr;

    void SignalArrived();
};

}  // namespace vigil
