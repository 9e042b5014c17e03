#include "MainForm/Window/ProbeRunner.h"

#include <QMetaObject>

namespace vigil {

ProbeRunner::ProbeRunner(EchoProbe& probe, QObject* parent)
    : QObject(parent), probe_(probe), worker_(new QObject)
{
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

ProbeRunner::~ProbeRunner()
{
    thread_.quit();
    thread_.wait();
}

void ProbeRunner::Run(const PendingProbe& pending)
{
    running_ = true;
    // Capturing this is safe: the destructor joins the thread before the
    // runner goes, and Qt drops the reply posted to a runner already gone.
    QMetaObject::invokeMethod(worker_, [this, pending] {
        EchoOutcome outcome = probe_.Probe(pending.host);
        QMetaObject::invokeMethod(this, [this, pending, outcome] {
            running_ = false;
            emit finished(pending, outcome);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

}  // namespace vigil
