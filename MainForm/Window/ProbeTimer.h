#pragma once

#include "Common/IntervalTimer.h"

#include <QTimer>

namespace vigil {

// The probe timer: switched on and off by the monitor, its interval set by
// the settings. It ticks only while on with a positive interval.
class ProbeTimer : public QObject, public IntervalTimer {
    Q_OBJECT
public:
    explicit ProbeTimer(QObject* parent = nullptr);

    void SetInterval(int milliseconds) override;
    void SetOn(bool on);
    bool IsOn() const { return on_; }
    int Interval() const { return interval_; }

signals:
    void timeout();

private:
    QTimer timer_;
    bool on_ = false;
    int interval_ = 50;

    void Update();
};

}  // namespace vigil
