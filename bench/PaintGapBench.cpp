// How long the main window goes without painting while a probe waits on a
// silent host: the real window and echo probe monitor 10.0.2.2 with the
// 3000 ms time-out; a 10 ms timer asks the grid's viewport to repaint.
// Prints, in milliseconds, the longest gap between the viewport's paint
// events, the longest gap between the timer's ticks, and the longest
// stretch a probe waited meanwhile. Run it through bench/run, inside the
// test network, on a display or with QT_QPA_PLATFORM=offscreen.
#include "History/HistoryLog.h"
#include "ICMP/Ticmp.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/TMainFrm.h"
#include "Program/VigilApplication.h"
#include "Settings/SettingsValues.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vigil {
namespace {

constexpr int MeasureMs = 5500;  // a tick after 1000 ms, then 3000 ms of waiting, then the next tick
constexpr int RepaintEveryMs = 10;

// The longest gap between successive marks, in milliseconds.
class GapMeter {
public:
    explicit GapMeter(const QElapsedTimer& clock) : clock_(clock) {}
    void Mark()
    {
        const qint64 now = clock_.nsecsElapsed();
        if (last_ >= 0) longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    double LongestMs() const { return longest_ / 1e6; }

private:
    const QElapsedTimer& clock_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(GapMeter& paints) : paints_(paints) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) paints_.Mark();
        return false;
    }

private:
    GapMeter& paints_;
};

}  // namespace
}  // namespace vigil

int main(int argc, char* argv[])
{
    using namespace vigil;
    if (!std::getenv("VIGIL_TESTNET")) {
        std::fprintf(stderr, "paint_gap_bench sends packets: run it through bench/run, inside the test network\n");
        return 2;
    }
    VigilApplication app(argc, argv);
    QTemporaryDir dir;  // no host list, settings or history of anyone's
    QDir::setCurrent(dir.path());

    Ticmp icmp;
    SettingsValues settings;
    HistoryLog history;
    TMainFrm window(icmp, settings, history);
    window.Monitor().Table().SetText(MonitorTable::AddressCol, 1, "10.0.2.2");
    window.show();

    QElapsedTimer clock;
    GapMeter paints(clock), ticks(clock);
    PaintWatcher watcher(paints);
    QTimer repaint;
    repaint.setTimerType(Qt::PreciseTimer);
    double longestWaitMs = 0;
    QElapsedTimer wait;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        ticks.Mark();
        window.Grid()->viewport()->update();
        if (window.ProbeWaiting() && !wait.isValid()) wait.start();
        if (!window.ProbeWaiting() && wait.isValid()) {
            longestWaitMs = std::max(longestWaitMs, wait.nsecsElapsed() / 1e6);
            wait.invalidate();
        }
    });
    // Once the start-up has applied the settings: interval 1000 ms, time-out 3000 ms.
    QTimer::singleShot(200, [&] {
        window.Grid()->viewport()->installEventFilter(&watcher);
        window.StartButton()->click();
        clock.start();
        repaint.start(RepaintEveryMs);
        QTimer::singleShot(MeasureMs, &app, &QCoreApplication::quit);
    });
    app.exec();
    if (wait.isValid()) longestWaitMs = std::max(longestWaitMs, wait.nsecsElapsed() / 1e6);
    std::printf("paint_gap_ms %.1f\ntimer_gap_ms %.1f\nprobe_wait_ms %.0f\n", paints.LongestMs(), ticks.LongestMs(),
                longestWaitMs);
    // The probe of the next tick may still wait: end without waiting for it.
    std::fflush(stdout);
    std::_Exit(0);
}
