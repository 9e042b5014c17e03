/*
 * Tests the results graph window against databases built with ResultsFixture, with the clock
 * pinned through NowMs and the zone set to Europe/Berlin so plotted columns, outage times and CSV
 * time stamps come out the same on every run. GraphWindowTest reads pixels of the plot, walks the
 * range presets and keys, exports CSV files byte for byte, toggles the recording line and opens
 * databases it cannot read. GraphOpeningTest opens the graph from the main window's table, by
 * Ctrl+G and by its context menu, and checks which host it shows. main runs both classes under one
 * QApplication and adds up their failures.
 */
#include "MessageBoxAnswer.h"
#include "GraphFixture.h"
#include "VigilHarness.h"

#include "MainForm/Window/MonitorGrid.h"
#include "Results/ResultsReader.h"
#include "Results/Window/GraphPlot.h"
#include "Results/Window/TGraphFrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <ctime>

using namespace vigil;
using namespace vigil::test;

namespace {

constexpr std::int64_t T0 = 1797408000;  // 2026-12-16 08:00 UTC, 09:00 in Berlin
// One hour after T0, in milliseconds, so the last-hour range covers exactly the sixty written
// minutes.
constexpr std::int64_t Now = (T0 + 3600) * 1000;
constexpr std::int64_t Ms = 1000;
constexpr int SpikeMinute = 20;
constexpr int HalfLostMinute = 40;
// The outage runs over minutes 45 to 49, since the loop tests m < OutageTo: five minutes down.
constexpr int OutageFrom = 45, OutageTo = 50;

// One hour of one host, a minute of 60 requests each: 10 ms typically, a
// spike at minute 20, half of minute 40 lost, an outage over minutes 45 to 50.
void WriteHourOfResults(const std::string& path)
{
    // Minute takes start, sent, answered, then min, median, max and jitter in microseconds, as the
    // export test shows: 1500 becomes 1.500 ms. Answered in all: 60 × 60 − 5 × 60 − 30 = 3,270 of
    // 3,600, or 90.83 %.
    ResultsFixture db(path);
    const std::int64_t host = db.AddHost("10.0.0.1", "Lab");
    // The sixty rows go in one transaction.
    db.Begin();
    for (int m = 0; m < 60; ++m) {
        const std::int64_t start = T0 + 60 * m;
        if (m == SpikeMinute)
            db.AddRow(host, Minute(start, 60, 60, 9000, 60000, 400000, 500));
        else if (m >= OutageFrom && m < OutageTo)
            db.AddRow(host, Minute(start, 60, 0));
        else
            db.AddRow(host, Minute(start, 60, m == HalfLostMinute ? 30 : 60, 9000, 10000, 12000, 500));
    }
    db.Commit();
    // The outage's bounds are in milliseconds.
    db.AddOutage(host, (T0 + 60 * OutageFrom) * Ms, (T0 + 60 * OutageTo) * Ms);
}

QString Name(const QColor& color)
{
    // HexArgb keeps the alpha, so a translucent colour never equals an opaque one.
    return color.name(QColor::HexArgb);
}

QString Pixel(const QImage& image, int x, int y)
{
    return Name(image.pixelColor(x, y));
}

// What a colour drawn over the plot's background shows.
QColor OverBase(const QWidget& widget, const QColor& color)
{
    // Paints the colour over a one-pixel image filled with the widget's Base colour, which gives
    // what a translucent fill shows once drawn onto the plot.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(widget.palette().color(QPalette::Base));
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, color);
    painter.end();
    return pixel.pixelColor(0, 0);
}

}  // namespace

class GraphWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<TGraphFrm> graph_;

    // A graph window over the database in the test's folder, at a fixed
    // size, with the clock at Now, showing 10.0.0.1 over its last hour.
    void OpenGraph()
    {
        // The window takes the reader over.
        graph_ = std::make_unique<TGraphFrm>(std::make_unique<ResultsReader>(dir_->File("Vigil.db")));
        // The clock is pinned so the last hour ends at Now.
        graph_->NowMs = [] { return Now; };
        graph_->resize(860, 560);
        graph_->ShowHost("10.0.0.1");
        QVERIFY(QTest::qWaitForWindowExposed(graph_.get()));
        // Preset 0 is the last hour; the spy is made after the click and still sees the rows,
        // since they arrive later.
        graph_->RangeButton(0)->click();
        // Only the rows of the latest range are taken.
        QSignalSpy loaded(graph_.get(), &TGraphFrm::loaded);
        QTRY_COMPARE(loaded.count(), 1);
    }

    // The plot's x of a moment: the middle of its column.
    int XAt(std::int64_t ms) const
    {
        // Columns are half-open spans [begin, end); a moment outside every column gives -1, which
        // the callers test for.
        const auto& columns = graph_->Plot()->Picture().columns;
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            if (columns[i].span.beginMs <= ms && ms < columns[i].span.endMs) return graph_->Plot()->ColumnX(i);
        return -1;
    }
    // The middle of a minute: minute 20 gives (T0 + 1230) × 1000.
    int XOfMinute(int minute) const { return XAt((T0 + 60 * minute + 30) * Ms); }

private slots:
    void initTestCase()
    {
        // tzset makes the C library read TZ again, before any window turns times into local text.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void init() { dir_ = std::make_unique<TempDir>(); }
    void cleanup()
    {
        graph_.reset();
        dir_.reset();
    }

    void thePlotShowsTheBandTheMedianTheLossAndTheOutage()
    {
        WriteHourOfResults(dir_->File("Vigil.db"));
        OpenGraph();
        GraphPlot& plot = *graph_->Plot();
        const QImage image = plot.grab().toImage();
        const QColor base = plot.palette().color(QPalette::Base);
        const int spike = XOfMinute(SpikeMinute), calm = XOfMinute(10);
        QVERIFY(spike > 0 && calm > 0);

        // One spike does not flatten the rest: the scale holds its median,
        // not its maximum, which is clipped and marked at the top edge.
        QCOMPARE(plot.Picture().topUs, 70000);
        // In the spike's column the median, 60000 µs, sits below the 70000 µs top, so it is drawn,
        // not clipped.
        QCOMPARE(Pixel(image, spike, plot.TimeY(60000)), Name(plot.MedianColor()));
        // Between the spike's minimum and median the band shows; in the calm column, whose maximum
        // is 12000 µs, the same height is bare background.
        QCOMPARE(Pixel(image, spike, plot.TimeY(35000)), Name(OverBase(plot, plot.BandColor())));
        // The spike's maximum of 400000 µs lies above the top, so a red mark shows at the top
        // edge.
        QCOMPARE(Pixel(image, spike, plot.PlotRect().top() + 2), Name(QColor(230, 40, 40)));
        QCOMPARE(Pixel(image, calm, plot.TimeY(35000)), Name(base));
        QCOMPARE(Pixel(image, calm, plot.TimeY(10000)), Name(plot.MedianColor()));
        QCOMPARE(Pixel(image, calm, plot.PlotRect().top() + 2), Name(base));

        // The loss strip: half lost, all lost, none lost.
        const int strip = plot.PlotRect().bottom() - 2;
        QCOMPARE(Pixel(image, XOfMinute(HalfLostMinute), strip), Name(GraphPlot::LossColor(0.5)));
        // Minute 47 falls in the outage, where nothing was answered: full red.
        QCOMPARE(Pixel(image, XOfMinute(47), strip), Name(QColor(255, 0, 0)));
        QCOMPARE(Pixel(image, calm, strip), Name(base));

        // The outage's shading, from its begin to its end only.
        const int y = plot.TimeY(45000);
        const QColor shaded = OverBase(plot, GraphPlot::OutageColor());
        // Half a second inside either end of the outage is shaded, and twenty seconds outside
        // either end is not.
        QCOMPARE(Pixel(image, XAt((T0 + 60 * OutageFrom) * Ms + 500), y), Name(shaded));
        QCOMPARE(Pixel(image, XAt((T0 + 60 * OutageTo) * Ms - 500), y), Name(shaded));
        QCOMPARE(Pixel(image, XAt((T0 + 60 * OutageFrom) * Ms - 20000), y), Name(base));
        QCOMPARE(Pixel(image, XAt((T0 + 60 * OutageTo) * Ms + 20000), y), Name(base));

        // 3,270 of 3,600 answered is 90.83 %; the median and jitter come from the typical minutes'
        // 10000 and 500 µs.
        QCOMPARE(graph_->FiguresLine()->text(),
                 QString::fromUtf8("Answered 90.83 % (3,270 of 3,600) \u00b7 median 10.0 ms \u00b7 jitter 0.5 ms \u00b7 "
                                   "1 outage, 5 min down"));
        QCOMPARE(graph_->OutageList()->topLevelItemCount(), 1);
        QCOMPARE(graph_->OutageList()->topLevelItem(0)->text(1), QStringLiteral("2026-12-16T09:50:00+01:00"));
        QCOMPARE(graph_->windowTitle(), QStringLiteral("10.0.0.1 - Vigil graph"));
    }

    void rangeButtonsAndKeysChangeTheShownRange()
    {
        WriteHourOfResults(dir_->File("Vigil.db"));
        OpenGraph();
        const std::int64_t hour = GraphRange::HourMs, day = GraphRange::DayMs;
        const std::int64_t spans[] = {hour, 6 * hour, day, 7 * day, 30 * day, 365 * day};
        // From the widest preset down to the hour, each range ends at Now.
        for (int preset = 5; preset >= 0; --preset) {
            graph_->RangeButton(preset)->click();
            QCOMPARE(graph_->Range().Shown(), (TimeRange{Now - spans[preset], Now}));
        }
        // Key clicks go to the active window, so the graph must be active first.
        graph_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(graph_.get()));
        struct Step {
            Qt::Key key;
            TimeRange shown;
            bool endsNow;
        };
        // Minus widens the hour by half, Plus narrows it back; Left and Right move by a quarter of
        // the span, 15 minutes here, and the range no longer ends at Now; Home returns to the last
        // hour.
        const Step steps[] = {
            {Qt::Key_Minus, {Now - hour * 3 / 2, Now}, true},
            {Qt::Key_Plus, {Now - hour, Now}, true},
            {Qt::Key_Left, {Now - hour * 5 / 4, Now - hour / 4}, false},
            {Qt::Key_Left, {Now - hour * 3 / 2, Now - hour / 2}, false},
            {Qt::Key_Right, {Now - hour * 5 / 4, Now - hour / 4}, false},
            {Qt::Key_Home, {Now - hour, Now}, true},
        };
        for (const Step& step : steps) {
            QTest::keyClick(graph_.get(), step.key);
            QCOMPARE(graph_->Range().Shown(), step.shown);
            QCOMPARE(graph_->Range().EndsNow(), step.endsNow);
        }
        // The plot follows the range at once, and its rows come after.
        QSignalSpy loaded(graph_.get(), &TGraphFrm::loaded);
        QTest::keyClick(graph_.get(), Qt::Key_Left);
        QCOMPARE(graph_->Plot()->Picture().range, graph_->Range().Shown());
        QTRY_COMPARE(loaded.count(), 1);
    }

    void exportWritesTheRangeAsCsvByteForByte()
    {
        {
            ResultsFixture db(dir_->File("Vigil.db"));
            // A location with a comma, quotes and non-Latin letters, to test quoting: the field is
            // wrapped in quotes and each inner quote doubled.
            const std::int64_t host = db.AddHost("10.0.0.1", "Lab, \"north\" \u041b\u0430\u0431\u043e\u0440\u0430\u0442\u043e\u0440\u0438\u044f");
            // 45 of 60 answered gives 25.00 % loss, and the microsecond figures print as
            // milliseconds with three decimals.
            db.AddRow(host, Minute(T0 + 3000, 60, 45, 1500, 2250, 9999, 321));
            // Nothing answered: 100.00 % loss and empty time fields.
            db.AddRow(host, Minute(T0 + 3060, 60, 0));
            db.AddRow(db.AddHost("10.0.0.2", "Hall"), Minute(T0 + 3000, 60, 60, 1000, 1000, 1000, 0));
            // An open outage: its end is empty, and its duration is counted to Now, (T0 + 3600) −
            // (T0 + 3060) = 540 s.
            db.AddOutage(host, (T0 + 3060) * Ms, std::nullopt);
        }
        OpenGraph();
        const std::string location = "\"Lab, \"\"north\"\" \u041b\u0430\u0431\u043e\u0440\u0430\u0442\u043e\u0440\u0438\u044f\"";
        const std::string header = "time,address,location,sent,answered,loss_percent,min_ms,median_ms,max_ms,jitter_ms\r\n";
        const std::string first = "2026-12-16T09:50:00+01:00,10.0.0.1," + location + ",60,45,25.00,1.500,2.250,9.999,0.321\r\n"
                                  "2026-12-16T09:51:00+01:00,10.0.0.1," + location + ",60,0,100.00,,,,\r\n";
        const std::string outages = "address,location,began,ended,duration_s,reason,ended_by\r\n"
                                    "10.0.0.1," + location + ",2026-12-16T09:51:00.000+01:00,,540.000,No response from,\r\n";
        QSignalSpy exported(graph_.get(), &TGraphFrm::exported);
        // false exports only the shown host; the outages go to a second file named after the first
        // with "-outages".
        graph_->ExportTo(dir_->File("one.csv"), false);
        QTRY_COMPARE(exported.count(), 1);
        QCOMPARE(ReadFile(dir_->File("one.csv")), header + first);
        QCOMPARE(ReadFile(dir_->File("one-outages.csv")), outages);

        // true exports every host, adding the second host's row after the first host's.
        graph_->ExportTo(dir_->File("all.csv"), true);
        QTRY_COMPARE(exported.count(), 2);
        QCOMPARE(ReadFile(dir_->File("all.csv")),
                 header + first + "2026-12-16T09:50:00+01:00,10.0.0.2,Hall,60,60,0.00,1.000,1.000,1.000,0.000\r\n");

        // A folder that is not there: one box, no file.
        SeenBox box;
        AnswerNextBox(&box, QMessageBox::Ok);
        // A folder that does not exist: the exported signal carries false, one box is shown, and
        // the folder is not made.
        graph_->ExportTo(dir_->File("gone/x.csv"), false);
        QTRY_COMPARE(exported.count(), 3);
        QVERIFY(box.seen);
        QCOMPARE(exported.last().at(0).toBool(), false);
        QVERIFY(!std::filesystem::exists(dir_->File("gone")));
    }

    void recordingOffShowsTheLineAndItsButtonTurnsRecordingOn()
    {
        WriteHourOfResults(dir_->File("Vigil.db"));
        bool recording = false;
        graph_ = std::make_unique<TGraphFrm>(std::make_unique<ResultsReader>(dir_->File("Vigil.db")));
        // The first function reports whether recording is on, the second turns it on.
        graph_->SetRecordingSwitch([&] { return recording; }, [&] { recording = true; });
        graph_->ShowHost("10.0.0.1");
        QVERIFY(QTest::qWaitForWindowExposed(graph_.get()));
        QVERIFY(graph_->RecordingLine()->isVisible());
        const auto* label = graph_->RecordingLine()->findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("Recording is off: turn on Keep results in Vigil.db"));
        graph_->RecordingButton()->click();
        QVERIFY(recording);
        QVERIFY(!graph_->RecordingLine()->isVisible());
        // Turned off elsewhere (the settings' Apply), the line comes back.
        recording = false;
        // The line returns on its own when the reported state goes back to off, so the test waits
        // for it.
        QTRY_VERIFY(graph_->RecordingLine()->isVisible());
    }

    void aDatabaseItCannotReadIsToldInThePlotNeverInABox()
    {
        struct Case {
            const char* name;
            std::string bytes;  // none: no file
            QString message;
        };
        const Case cases[] = {
            {"missing", {}, "No results recorded yet: there is no Vigil.db in this folder"},
            {"foreign", std::string(8192, 'x'), "Vigil.db is not a results database of Vigil"},
        };
        // One slot covers two cases, so it runs init and cleanup itself for each.
        for (const Case& c : cases) {
            init();
            // No bytes means no file is written.
            if (!c.bytes.empty()) WriteFile(dir_->File("Vigil.db"), c.bytes);
            OpenGraph();
            QCOMPARE(QString::fromStdString(graph_->Plot()->Picture().message), c.message);
            QVERIFY2(graph_->FiguresLine()->text().isEmpty(), c.name);
            // Repaints and new ranges tell it again in the plot, never in a box.
            for (int preset = 0; preset < 6; ++preset) graph_->RangeButton(preset)->click();
            graph_->resize(700, 500);
            QTest::qWait(50);
            QVERIFY2(!QApplication::activeModalWidget(), c.name);
            QCOMPARE(QString::fromStdString(graph_->Plot()->Picture().message), c.message);
            cleanup();
        }
    }
};

// Opening the graph from the main window: Ctrl+G and the table's menu.
class GraphOpeningTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<VigilHarness> vigil_;

    // The graph window kept by the harness's windows.
    TGraphFrm& Graph() { return vigil_->Windows().GraphFrm; }
    // The graph window took the focus when it opened.
    void BackToMainWindow()
    {
        // Ctrl+G and arrow keys must reach the table, not the graph window that took the focus.
        vigil_->Main().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &vigil_->Main());
    }

private slots:
    void init()
    {
        vigil_ = std::make_unique<VigilHarness>();
        vigil_->WriteHostList({{1, "10.0.0.1", "Lab"}, {2, "10.0.0.2", "Hall"}, {3, "10.0.0.3"}});
        vigil_->Show();
    }
    void cleanup() { vigil_.reset(); }

    void ctrlGShowsTheRowLastClickedOrChosenWithTheKeys()
    {
        vigil_->ClickCell(2, Address);
        QTest::keyClick(vigil_->Main().Grid(), Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(Graph().isVisible());
        QCOMPARE(Graph().windowTitle(), QStringLiteral("10.0.0.2 - Vigil graph"));
        QTRY_COMPARE(Graph().Plot()->Picture().message, std::string("No results recorded yet: there is no Vigil.db in this folder"));

        BackToMainWindow();
        QTest::keyClick(vigil_->Main().Grid(), Qt::Key_Down);
        QCOMPARE(vigil_->Main().Grid()->ChosenRow(), std::optional<int>(3));
        QTest::keyClick(vigil_->Main().Grid(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(Graph().windowTitle(), QStringLiteral("10.0.0.3 - Vigil graph"));

        // The probe cycle's moves of the current row choose nothing.
        vigil_->Main().Grid()->SetCurrentCell(2, Address);
        BackToMainWindow();
        QTest::keyClick(vigil_->Main().Grid(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(Graph().windowTitle(), QStringLiteral("10.0.0.3 - Vigil graph"));

        // Held by its host: the row chosen moved elsewhere.
        vigil_->Table().SwapRows(1, 3);
        BackToMainWindow();
        QTest::keyClick(vigil_->Main().Grid(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(Graph().windowTitle(), QStringLiteral("10.0.0.3 - Vigil graph"));
        QCOMPARE(Graph().Address(), std::string("10.0.0.3"));
    }

    void theContextMenuActsOnTheHostItWasOpenedOn()
    {
        MonitorGrid* grid = vigil_->Main().Grid();
        const QPoint at = grid->visualRect(grid->model()->index(1, Address)).center();
        QString offered;
        // While the menu is open, Autosort moves the host to another row.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            offered = menu->actions().value(0)->text();
            vigil_->Table().SwapRows(1, 2);
            menu->actions().value(0)->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        QCOMPARE(offered, QStringLiteral("Show &graph"));
        QTRY_VERIFY(Graph().isVisible());
        QCOMPARE(Graph().windowTitle(), QStringLiteral("10.0.0.1 - Vigil graph"));

        // The Menu key opens it on the current row.
        vigil_->ClickCell(3, Address);
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menu->actions().value(0)->trigger();
                menu->close();
            }
        });
        // A keyboard context menu opens on the current row, row 3, not on the point given.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), grid->viewport()->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(grid->viewport(), &key);
        QTRY_COMPARE(Graph().windowTitle(), QStringLiteral("10.0.0.3 - Vigil graph"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps sizes and pixel positions independent of the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    GraphWindowTest window;
    GraphOpeningTest opening;
    // Both classes run even if the first fails, and their failures are added.
    const int failed = RunWindowTest(window, argc, argv);
    return failed + RunWindowTest(opening, argc, argv);
}

#include "GraphWindowTest.moc"
