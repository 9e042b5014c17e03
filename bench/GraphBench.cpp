// The graph window over a results database of 499 hosts and 400 days,
// built by the bench itself (minute rows for the last 8 days, hour rows
// for 400, a few outages each; kept beside the program for the next run).
// Prints, in milliseconds: from Ctrl+G (the graph of a host asked for) to
// the painted year view, median and worst of 10 hosts; one zoom step
// (query and paint) in the day view and in the year view, median and worst
// of 20; the query, the picture and the paint of a year view each alone;
// and the longest gap between paints of a 499-row table, repainted
// every 10 ms, while the graph loads the year views of 20 hosts one after
// the other, beside the same time with the graph idle. Usage: graph_bench [DATABASE]; on a display or with
// QT_QPA_PLATFORM=offscreen.
#include "Results/ResultsReader.h"
#include "Results/Window/GraphPlot.h"
#include "Results/Window/TGraphFrm.h"
#include "GraphFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

namespace vigil {
namespace {

constexpr int Hosts = 499;
constexpr std::int64_t MinuteRows = 8 * 1440;
constexpr std::int64_t HourRows = 400 * 24;

std::string AddressOf(int host)
{
    return "10.1." + std::to_string(host / 250) + "." + std::to_string(host % 250 + 1);
}

// A host's round-trip times wander around its own base; now and then a
// minute loses requests, and a few outages a year.
void WriteHost(test::ResultsFixture& db, int index, std::int64_t nowMinute, std::mt19937& random)
{
    const std::int64_t host = db.AddHost(AddressOf(index), "Rack " + std::to_string(index / 40 + 1));
    const std::int64_t base = 300 + static_cast<std::int64_t>(random() % 20000);
    std::uniform_int_distribution<int> percent(0, 99);
    const auto row = [&](std::int64_t start, std::int32_t seconds) {
        const auto sent = static_cast<std::uint32_t>(seconds);
        const std::uint32_t answered = percent(random) == 0 ? sent - sent / 10 : sent;
        const std::int64_t median = base + static_cast<std::int64_t>(random() % (base / 5 + 1));
        db.AddRow(host, {start, seconds, sent, answered, median * 8 / 10, median, median * 3, median / 20});
    };
    const std::int64_t nowHour = nowMinute / 60;
    for (std::int64_t h = nowHour - HourRows; h < nowHour; ++h) row(h * 3600, 3600);
    for (std::int64_t m = nowMinute - MinuteRows; m < nowMinute; ++m) row(m * 60, 60);
    for (int outage = 0; outage < 6; ++outage) {
        const std::int64_t began = (nowMinute - static_cast<std::int64_t>(random() % (400 * 1440))) * 60'000;
        db.AddOutage(host, began, began + 60'000 + static_cast<std::int64_t>(random() % 3'600'000));
    }
}

// The clock the database was built at, in Unix milliseconds.
std::int64_t BuiltAt(Database& db)
{
    return db.QueryInt("SELECT now_ms FROM bench_built");
}

std::int64_t Build(const std::string& path)
{
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    using namespace std::chrono;
    const std::int64_t now = duration_cast<minutes>(system_clock::now().time_since_epoch()).count();
    QElapsedTimer clock;
    clock.start();
    {
        test::ResultsFixture db(part);
        std::mt19937 random(7);
        db.Begin();
        for (int host = 0; host < Hosts; ++host) WriteHost(db, host, now, random);
        db.Db().Exec("CREATE TABLE bench_built (now_ms INTEGER); INSERT INTO bench_built VALUES (" +
                     std::to_string(now * 60'000) + ")");
        db.Commit();
    }
    std::filesystem::rename(part, path);
    std::printf("database_build_s %.1f\n", clock.elapsed() / 1000.0);
    return now * 60'000;
}

struct Spread {
    std::vector<double> ms;
    double Median()
    {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double Worst() { return *std::max_element(ms.begin(), ms.end()); }
};

// Runs the event loop until the graph's rows arrive, then paints the plot.
void WaitPainted(TGraphFrm& graph)
{
    QEventLoop loop;
    QObject::connect(&graph, &TGraphFrm::loaded, &loop, &QEventLoop::quit);
    loop.exec();
    graph.Plot()->repaint();
}

std::unique_ptr<TGraphFrm> OpenGraph(const std::string& path, std::int64_t now, int preset)
{
    auto graph = std::make_unique<TGraphFrm>(std::make_unique<ResultsReader>(path));
    graph->NowMs = [now] { return now; };
    graph->resize(860, 560);
    graph->RangeButton(preset)->click();
    return graph;
}

Spread OpenYearViews(const std::string& path, std::int64_t now)
{
    Spread spread;
    for (int i = 0; i < 10; ++i) {
        auto graph = OpenGraph(path, now, 5);
        QElapsedTimer clock;
        clock.start();
        graph->ShowHost(AddressOf(i * 47));
        WaitPainted(*graph);
        spread.ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return spread;
}

Spread ZoomSteps(const std::string& path, std::int64_t now, int preset)
{
    auto graph = OpenGraph(path, now, preset);
    graph->ShowHost(AddressOf(100));
    WaitPainted(*graph);
    Spread spread;
    for (int step = 0; step < 20; ++step) {
        QElapsedTimer clock;
        clock.start();
        emit graph->Plot()->zoomAsked(step % 2 == 0 ? 1 : -1, 0.5);
        WaitPainted(*graph);
        spread.ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    return spread;
}

// The parts of one year view, each alone: the query, the picture, the paint.
void YearViewParts(const std::string& path, std::int64_t now)
{
    ResultsReader reader(path);
    const TimeRange year{now - 365 * GraphRange::DayMs, now};
    Spread query, picture, paint;
    auto graph = OpenGraph(path, now, 5);
    graph->show();
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer clock;
        clock.start();
        const HostResults results = reader.Read(AddressOf(i * 31), year, year.SpanMs() / graph->Plot()->PlotWidth());
        query.ms.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        PlotPicture made = MakePicture(results, year, graph->Plot()->PlotWidth(), now);
        picture.ms.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        QImage image(graph->Plot()->size(), QImage::Format_ARGB32_Premultiplied);
        graph->Plot()->SetPicture(std::move(made));
        graph->Plot()->render(&image);
        paint.ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("year_query_median_ms %.1f\nyear_picture_median_ms %.1f\nyear_paint_median_ms %.1f\n", query.Median(),
                picture.Median(), paint.Median());
}

class PaintGaps : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) longest = std::max(longest, now - last);
        last = now;
        return false;
    }
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
};

// The longest paint gap of the table over the same time with the graph
// shown but idle, then while it loads: the machine's own gaps beside ours.
std::pair<double, double> PaintGapsBesideIdle(const std::string& path, std::int64_t now)
{
    QTableWidget table(499, 7);
    for (int row = 0; row < 499; ++row) table.setItem(row, 2, new QTableWidgetItem(QString::fromStdString(AddressOf(row))));
    table.resize(800, 400);
    table.show();
    PaintGaps gaps;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] { table.viewport()->update(); });
    repaint.start(10);
    auto graph = OpenGraph(path, now, 5);
    graph->show();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    gaps.clock.start();
    table.viewport()->installEventFilter(&gaps);
    QElapsedTimer loading;
    loading.start();
    for (int i = 0; i < 20; ++i) {
        graph->ShowHost(AddressOf(i * 23 + 5));
        WaitPainted(*graph);
    }
    const double whileLoading = gaps.longest / 1e6;
    gaps.longest = 0;
    QEventLoop idle;
    QTimer::singleShot(static_cast<int>(loading.elapsed()), &idle, &QEventLoop::quit);
    idle.exec();
    return {gaps.longest / 1e6, whileLoading};
}

}  // namespace
}  // namespace vigil

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string path = argc > 1 ? argv[1] : "graph-bench.db";
    std::int64_t now = 0;
    if (std::filesystem::exists(path)) {
        vigil::Database db(path, vigil::Database::Mode::ReadOnly);
        now = vigil::BuiltAt(db);
    } else {
        now = vigil::Build(path);
    }
    std::printf("database_mb %.0f\n", std::filesystem::file_size(path) / 1e6);
    vigil::YearViewParts(path, now);
    vigil::Spread year = vigil::OpenYearViews(path, now);
    std::printf("open_year_median_ms %.1f\nopen_year_worst_ms %.1f\n", year.Median(), year.Worst());
    vigil::Spread day = vigil::ZoomSteps(path, now, 2);
    std::printf("zoom_day_median_ms %.1f\nzoom_day_worst_ms %.1f\n", day.Median(), day.Worst());
    vigil::Spread yearZoom = vigil::ZoomSteps(path, now, 5);
    std::printf("zoom_year_median_ms %.1f\nzoom_year_worst_ms %.1f\n", yearZoom.Median(), yearZoom.Worst());
    const auto [idle, loading] = vigil::PaintGapsBesideIdle(path, now);
    std::printf("paint_gap_idle_ms %.1f\npaint_gap_ms %.1f\n", idle, loading);
    return 0;
}
