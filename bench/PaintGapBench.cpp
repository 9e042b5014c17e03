// How long the main window goes without painting while a probe waits on a
// silent host: the real window and echo probe monitor 10.0.2.2 with the
// 3000 ms time-out; a 10 ms timer asks the grid's viewport to repaint.
// Prints, in milliseconds, the longest gap between the viewport's paint
// events, the longest gap between the timer's ticks, and the longest
// stretch a probe waited meanwhile. Run it through bench/run, inside the
// test network, on a display or with QT_QPA_PLATFORM=offscreen.
// With --results the window keeps its results in Vigil.db, and a second
// writer thread is handed a minute of 499 hosts and an outage's begin and
// end (written with synchronous=FULL) every 200 ms meanwhile, so that the
// disk and the writer are busy throughout.
#include "History/HistoryLog.h"
#include "ICMP/Ticmp.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/TMainFrm.h"
#include "Program/ResultsStore.h"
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
#include <cstring>
#include <memory>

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

// A minute of 499 swept hosts and an outage, as the recorder hands them over.
std::vector<ResultsJob> BusyMinute(std::int64_t minute)
{
    std::vector<ResultsJob> jobs;
    for (int host = 0; host < 499; ++host)
        jobs.emplace_back(MinuteRow{{"10.1." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 1), "", "", "", ""},
                                    minute,
                                    {60, 59, 20, 30, 90, 4}});
    const HostFacts down{"10.0.2.2", "", "", "", ""};
    jobs.emplace_back(OutageBegun{down, minute * 60'000, "No response from"});
    jobs.emplace_back(OutageEnded{down.address, minute * 60'000, minute * 60'000 + 1000, "answer"});
    return jobs;
}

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

    const bool results = argc > 1 && std::strcmp(argv[1], "--results") == 0;
    Ticmp icmp;
    SettingsValues settings;
    settings.SetKeepResults(results);  // in force from the start-up's Apply
    HistoryLog history;
    TMainFrm window(icmp, settings, history);
    std::unique_ptr<ResultsStore> store;
    std::unique_ptr<ResultsWriter> load;
    std::int64_t loadMinute = 29'000'000;
    if (results) {
        store = std::make_unique<ResultsStore>(window.Monitor(), settings);
        load = std::make_unique<ResultsWriter>((dir.path() + "/load.db").toStdString(), [](const std::string&) {});
        load->Send({OpenFile{}});
    }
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
        if (load && ++loadMinute % 20 == 0) load->Send(BusyMinute(loadMinute));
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
