// The metrics' cost, inside the test network (bench/run calls it there).
//   metrics_bench scrape: 499 hosts' figures, every label filled, served by
//     the real server; 200 scrapes one after the other over loopback. Prints
//     the median and worst time from the request to the last byte and the
//     size of one scrape.
//   metrics_bench paint: the program's windows sweep the 499 answering
//     hosts each second with the metrics served, while 16 clients scrape
//     without pause; a 10 ms timer asks the grid's viewport to repaint. Over
//     10 s, prints the longest gap between paint events and the scrapes.
//   metrics_bench settings FILE [ADDRESS]: writes the settings of bench/metrics
//     through the program's own code: threshold 1000 ms, interval 1000 ms,
//     alarm after 2 tries, silent, Resolve off, every host probed each
//     interval, the metrics served at ADDRESS (none without).
#include "History/HistoryLog.h"
#include "ICMP/Ticmp.h"
#include "MainForm/Window/MonitorGrid.h"
#include "Metrics/Exposition.h"
#include "Metrics/MetricsServer.h"
#include "Program/VigilApplication.h"
#include "Program/VigilWindows.h"
#include "Settings/SettingsValues.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vigil {
namespace {

using Clock = std::chrono::steady_clock;

// The address of the answering range for host i (1 to 499), as bench/run writes them.
std::string RangeAddress(int i)
{
    const int n = i + i / 256;
    return "10.1." + std::to_string(n / 256) + "." + std::to_string(n % 256);
}

// One whole scrape of GET /metrics; the bytes received, 0 on a failure.
std::size_t Scrape(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{AF_INET, htons(static_cast<std::uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
    std::size_t received = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char request[] = "GET /metrics HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        static thread_local char buffer[1 << 16];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) received += std::size_t(got);
    }
    close(fd);
    return received;
}

int ScrapeBench()
{
    MetricsBoard board("1.0");
    std::vector<SweepHost> hosts;
    for (int i = 1; i <= 499; ++i) hosts.push_back({HostKey(i), RangeAddress(i)});
    board.MonitoringStarted({}, hosts);
    for (int round = 0; round < 100; ++round)
        for (const SweepHost& host : hosts) {
            ProbeRecord record;
            record.key = host.key;
            record.address = host.text;
            record.name = "host-" + std::to_string(host.key) + ".rack.example.com";
            record.location = "Rack " + std::to_string((host.key - 1) / 40 + 1) + ", Москва";
            record.replied = round % 10 != 0;
            record.microseconds = 50 + 997 * std::uint32_t(host.key * round % 4000);
            board.ProbeEnded(record);
        }
    const int port = 19101;
    MetricsServer server(*ParseMetricsAddress("127.0.0.1:" + std::to_string(port)),
                         [&board] { return ExpositionText(board.Snapshot()); });
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        bytes = Scrape(port);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (bytes == 0) return std::fprintf(stderr, "metrics_bench: a scrape failed\n"), 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("scrape_median_ms %.2f\nscrape_worst_ms %.2f\nscrape_bytes %zu\n", times[times.size() / 2],
                times.back(), bytes);
    return 0;
}

class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(const QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) longest_ = std::max(longest_, now - last_);
            last_ = now;
        }
        return false;
    }
    double LongestMs() const { return longest_ / 1e6; }

private:
    const QElapsedTimer& clock_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

int WriteSettings(const char* file, const char* address)
{
    SettingsValues settings;
    settings.SetAlarmTreshold("1000");
    settings.SetPingInterval("1000");
    settings.SetTries("2");
    settings.SetAudibleAlarm(false);
    settings.SetAlwaysResolve(false);
    settings.SetProbeAllHosts(true);
    settings.SetMetricsAddress(address ? address : "");
    settings.SaveSettings(file);
    return 0;
}

int PaintBench(int argc, char* argv[])
{
    VigilApplication app(argc, argv);
    QTemporaryDir dir;  // no host list, settings or history of anyone's
    QDir::setCurrent(dir.path());
    const int port = 19102;
    Ticmp icmp;
    SettingsValues settings;
    HistoryLog history;
    VigilWindows windows(icmp, settings, history);
    windows.MainFrm.UseSweep(icmp.Transport());
    for (int i = 1; i <= 499; ++i) windows.MainFrm.Monitor().Table().SetText(MonitorTable::AddressCol, i, RangeAddress(i));
    settings.SetProbeAllHosts(true);
    settings.SetMetricsAddress("127.0.0.1:" + std::to_string(port));
    windows.MainFrm.show();

    QElapsedTimer clock;
    PaintWatcher watcher(clock);
    QTimer repaint;
    repaint.setTimerType(Qt::PreciseTimer);
    QObject::connect(&repaint, &QTimer::timeout, [&] { windows.MainFrm.Grid()->viewport()->update(); });
    std::atomic<bool> scraping{true};
    std::atomic<long> scrapes{0};
    std::vector<std::thread> clients;
    QTimer::singleShot(200, [&] {
        windows.MainFrm.StartButton()->click();
        QTimer::singleShot(2000, [&] {
            for (unsigned i = 0; i < ServerLimits::Connections; ++i)
                clients.emplace_back([&] {
                    while (scraping)
                        if (Scrape(port) > 0) ++scrapes;
                });
            windows.MainFrm.Grid()->viewport()->installEventFilter(&watcher);
            clock.start();
            repaint.start(10);
            QTimer::singleShot(10000, &app, &QCoreApplication::quit);
        });
    });
    app.exec();
    scraping = false;
    for (auto& client : clients) client.join();
    std::printf("paint_gap_ms %.1f\nscrapes %ld\n", watcher.LongestMs(), scrapes.load());
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace
}  // namespace vigil

int main(int argc, char* argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "settings") == 0) return vigil::WriteSettings(argv[2], argc >= 4 ? argv[3] : nullptr);
    if (!std::getenv("VIGIL_TESTNET")) {
        std::fprintf(stderr, "metrics_bench opens sockets: run it through bench/run, inside the test network\n");
        return 2;
    }
    if (argc >= 2 && std::strcmp(argv[1], "scrape") == 0) return vigil::ScrapeBench();
    if (argc >= 2 && std::strcmp(argv[1], "paint") == 0) return vigil::PaintBench(argc, argv);
    std::fprintf(stderr, "usage: metrics_bench scrape|paint|settings FILE [ADDRESS]\n");
    return 2;
}
