// How often the real main window probes a silent host (10.0.2.2) with the
// real echo probe, against its due rhythm: one probe every interval,
// or every time-out when the probe waits longer than the interval.
// Usage: tick_cadence_bench TIME-OUT-MS INTERVAL-MS PROBES
// Prints probes_per_minute (from the first probe's start to the last's)
// and expected_per_minute (60000 / max(interval, time-out)). Run it
// through bench/run, inside the test network.
#include "History/HistoryLog.h"
#include "ICMP/Ticmp.h"
#include "MainForm/Window/TMainFrm.h"
#include "Program/VigilApplication.h"
#include "Settings/SettingsValues.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;

// The real probe, with the moment each probe begins; quits the
// application once it has seen the wanted number of probes begin.
class TimedProbe : public EchoProbe {
public:
    TimedProbe(EchoProbe& probe, std::size_t wanted) : probe_(probe), wanted_(wanted) {}

    EchoOutcome Probe(const std::string& host) override
    {
        {
            std::lock_guard lock(mutex_);
            starts_.push_back(Clock::now());
            if (starts_.size() == wanted_) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return probe_.Probe(host);
    }
    void SetTimeOut(int milliseconds) override { probe_.SetTimeOut(milliseconds); }
    int TimeOut() const override { return probe_.TimeOut(); }
    void SetAlwaysResolve(bool on) override { probe_.SetAlwaysResolve(on); }

    double PerMinute()
    {
        std::lock_guard lock(mutex_);
        const std::chrono::duration<double> spanned = starts_.back() - starts_.front();
        return 60.0 * double(starts_.size() - 1) / spanned.count();
    }

private:
    EchoProbe& probe_;
    std::size_t wanted_;
    std::mutex mutex_;
    std::vector<Clock::time_point> starts_;
};

}  // namespace
}  // namespace vigil

int main(int argc, char* argv[])
{
    using namespace vigil;
    if (!std::getenv("VIGIL_TESTNET") || argc != 4) {
        std::fprintf(stderr, "usage, inside the test network (bench/run): tick_cadence_bench TIME-OUT-MS INTERVAL-MS PROBES\n");
        return 2;
    }
    const int timeOut = std::atoi(argv[1]), interval = std::atoi(argv[2]), probes = std::atoi(argv[3]);
    VigilApplication app(argc, argv);
    QTemporaryDir dir;  // no host list, settings or history of anyone's
    QDir::setCurrent(dir.path());
    SettingsValues stored;
    stored.SetAlarmTreshold(argv[1]);
    stored.SetPingInterval(argv[2]);
    stored.SetTries("99");
    stored.SetAudibleAlarm(false);
    stored.SaveSettings();

    Ticmp icmp;
    TimedProbe probe(icmp, std::size_t(std::max(probes, 2)));
    SettingsValues settings;
    HistoryLog history;
    TMainFrm window(probe, settings, history);
    window.Monitor().Table().SetText(MonitorTable::AddressCol, 1, "10.0.2.2");
    window.show();
    // Once the start-up has loaded and applied the settings.
    QTimer::singleShot(200, [&] { window.StartButton()->click(); });
    app.exec();
    std::printf("probes_per_minute %.3f\nexpected_per_minute %.3f\n", probe.PerMinute(),
                60000.0 / std::max(interval, timeOut));
    // The last probe still waits: end without waiting for it.
    std::fflush(stdout);
    std::_Exit(0);
}
