/*
 * Checks that monitoring stays cheap: a tick repaints only the grid rows it changed, and a stopped
 * window with nothing typed runs no timer. PaintRecorder filters paint events on the watched
 * viewports and unites each event's region per viewport. RowsBand gives the full-width strip
 * covering a range of rows, which the test subtracts from what was painted; anything left over is
 * a repaint outside the changed rows.
 */
#include "VigilHarness.h"

#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/ProbeTimer.h"

#include <QPaintEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <map>

using vigil::MonitorTable;
using namespace vigil::test;

namespace {

// What each watched viewport painted, united.
class PaintRecorder : public QObject {
public:
    // The union of all painted regions for each watched viewport.
    std::map<QWidget*, QRegion> painted;

    void Watch(QWidget* viewport) { viewport->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted[static_cast<QWidget*>(watched)] += static_cast<QPaintEvent*>(event)->region();
        // Returns false so the paint still reaches the viewport.
        return false;
    }
};

// The band of the given rows across a view's viewport.
QRegion RowsBand(const QTableView* view, int first, int last)
{
    const int top = view->rowViewportPosition(first);
    // From the top of the first row to the bottom of the last, in viewport coordinates. Example:
    // row 2 at y 30, row 3 at y 50 and 20 high gives y 30, height 40.
    const int bottom = view->rowViewportPosition(last) + view->rowHeight(last);
    return QRegion(0, top, view->viewport()->width(), bottom - top);
}

}  // namespace

class LeanTickTest : public QObject {
    Q_OBJECT

private slots:
    void init() { vigil_ = std::make_unique<VigilHarness>(); }
    void cleanup() { vigil_.reset(); }

    void aTickRepaintsOnlyTheRowsItChanged()
    {
        vigil_->WriteSettings([](vigil::SettingsValues& s) { s.SetPingInterval("20"); });
        vigil_->WriteHostList({{1, "10.0.0.1"}, {2, "10.0.0.2"}, {3, "10.0.0.3"}, {4, "10.0.0.4"}, {5, "10.0.0.5"}});
        // Held replies stop the run at row 2, so the test can catch the moment between ticks.
        for (const char* host : {"10.0.0.2", "10.0.0.3"})
            vigil_->probe.SetAnswer(host, FakeEchoProbe::Held(FakeEchoProbe::Reply(7)));
        vigil_->Show();
        vigil_->ClickStart();
        QTRY_VERIFY(vigil_->probe.Waiting());
        QTest::qWait(50);  // the start's own repaints are done

        auto* grid = vigil_->Main().Grid();
        PaintRecorder recorder;
        // Watches the grid and every table view inside it.
        const auto views = grid->findChildren<QTableView*>() << grid;
        for (QTableView* view : views) recorder.Watch(view->viewport());
        // Row 2's probe returns; the next tick moves on to row 3 and waits there.
        vigil_->probe.Release();
        // Row 2 gets its time of 7.
        QTRY_COMPARE(vigil_->Cell(Time, 2), std::string("7"));
        QTRY_VERIFY(vigil_->probe.Waiting());
        QTRY_COMPARE(vigil_->Table().Row, 3);
        QTest::qWait(50);

        // Something must have been painted, so an empty remainder below proves something.
        QVERIFY(!recorder.painted[grid->viewport()].isEmpty());
        for (QTableView* view : views) {
            const QRegion outside = recorder.painted[view->viewport()] - RowsBand(view, 2, 3);
            QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("painted outside rows 2 and 3: %1,%2 %3x%4")
                .arg(outside.boundingRect().x()).arg(outside.boundingRect().y())
                .arg(outside.boundingRect().width()).arg(outside.boundingRect().height())));
        }
        // Releases row 3's held probe, so nothing is left waiting when the harness is torn down.
        vigil_->probe.Release();
    }

    void stoppedWithNothingTypedNoTimerRuns()
    {
        // Row 3 has no address but a stale location; clicking it blanks that cell.
        vigil_->WriteHostList({{1, "10.0.0.1"}, {3, "", "stale"}});
        vigil_->Show();
        vigil_->ClickCell(3, Location);
        QCOMPARE(vigil_->Cell(Location, 3), std::string());
        QVERIFY(!vigil_->Main().PingTimer().IsOn());
        // Every timer in the main window must be idle; a failure names the timer by its
        // objectName.
        for (QTimer* timer : vigil_->Main().findChildren<QTimer*>())
            QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    }

private:
    std::unique_ptr<VigilHarness> vigil_;
};

VIGIL_WINDOWS_TEST_MAIN(LeanTickTest)

#include "LeanTickTest.moc"
