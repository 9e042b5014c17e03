#pragma once

#include <QBasicTimer>
#include <QObject>

class QWidget;

namespace vigil {

// The busy cursor over a widget while a probe runs. Most probes end within
// a millisecond, long before anyone could see the cursor change, so it is
// shown only once a probe has run for ShowAfter; a probe that ends sooner
// costs the X server nothing.
class BusyCursor : public QObject {
public:
    static constexpr int ShowAfter = 50;  // milliseconds

    explicit BusyCursor(QWidget* widget);

    void Set(bool busy);
    bool Shown() const { return shown_; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* widget_;
    QBasicTimer delay_;
    bool shown_ = false;
};

}  // namespace vigil
