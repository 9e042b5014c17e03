#pragma once

#include "ICMP/EchoProbe.h"
#include "MainForm/HostMonitor.h"

#include <QObject>
#include <QThread>

namespace vigil {

// Runs one probe at a time on a thread of its own and hands the outcome
// back on the thread that asked.
class ProbeRunner : public QObject {
    Q_OBJECT
public:
    explicit ProbeRunner(EchoProbe& probe, QObject* parent = nullptr);
    ~ProbeRunner() override;

    void Run(const PendingProbe& pending);
    bool IsRunning() const { return running_; }

signals:
    void finished(const vigil::PendingProbe& pending, const vigil::EchoOutcome& outcome);

private:
    EchoProbe& probe_;
    QThread thread_;
    QObject* worker_;
    bool running_ = false;
};

}  // namespace vigil
