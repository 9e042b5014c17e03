/*
 * These tests cover the monitor grid. MonitorTable holds the cell text and tags, MonitorTableModel
 * presents that table, and MonitorGrid draws it and takes the keys and clicks. init fills four
 * rows, tags row 2's address Red, shows the grid and gives it the focus. Each test then sets the
 * running mode or the current cell and checks what grab() painted, the table's text, the focus
 * widget, signals or the trend tip. Colours are read at one pixel inside a cell, and red text is
 * found by counting reddish pixels.
 */
#include "WindowTestMain.h"

#include "MainForm/Window/GridDelegate.h"
#include "MainForm/Window/MonitorGrid.h"
#include "MainForm/Window/MonitorTableModel.h"
#include "MainForm/Window/TrendTip.h"
#include "MainForm/Window/TrendTipper.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

using vigil::GridDelegate;
using vigil::MonitorGrid;
using vigil::MonitorTable;
using vigil::MonitorTableModel;

namespace {

// This is the background a cell should have: Aqua is GridDelegate's fixed-cell colour, while
// Highlight and Base come from the grid's palette.
enum class Background { Aqua, Highlight, Base };

// Keys go where a person's typing goes: to the widget with the focus.
void Type(const QString& keys)
{
    // The focus widget is looked up again for each key, because the first key can open an editor
    // that takes the focus for the keys after it.
    for (QChar key : keys) QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
}

bool IsReddish(QColor c)
{
    // A pixel counts as reddish when it has strong red and little green and blue. For example,
    // (200, 40, 40) counts, while (128, 0, 0) does not, because its red is below 160.
    return c.red() >= 160 && c.green() <= 90 && c.blue() <= 90;
}

}  // namespace

// The declaration is needed so that QTest::addColumn<Background> and QFETCH can carry this enum.
Q_DECLARE_METATYPE(Background)

class MonitorGridTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        table_ = std::make_unique<MonitorTable>();
        // The captions go in row 0, so the data rows are 1 to 4.
        table_->WriteCaptions();
        for (int row = 1; row <= 4; ++row) {
            table_->SetText(MonitorTable::AddressCol, row, "10.0.0." + std::to_string(row));
            table_->SetText(MonitorTable::LocationCol, row, "rack " + std::to_string(row));
            table_->SetText(MonitorTable::TimeCol, row, "12");
        }
        table_->SetTag(MonitorTable::AddressCol, 2, MonitorTable::Red);
        // The model is built on *table_ and the grid on the model. cleanup therefore resets them
        // in the reverse order, so none is destroyed while another still uses it.
        model_ = std::make_unique<MonitorTableModel>(*table_);
        grid_ = std::make_unique<MonitorGrid>(model_.get());
        grid_->resize(870, 300);
        grid_->show();
        // Making the grid the active window with the focus lets key clicks sent to the focus
        // widget reach it; qWaitForWindowActive waits until the window system agrees.
        QApplication::setActiveWindow(grid_.get());
        grid_->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(grid_.get()));
    }

    void cleanup()
    {
        grid_.reset();
        model_.reset();
        table_.reset();
    }

    void cellsAreDrawnInTheirColours_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<Background>("background");
        QTest::addColumn<bool>("redText");
        // The current cell is row 2, column 3 in both modes.
        QTest::newRow("caption") << false << 0 << 4 << Background::Aqua << false;
        // Columns 0 and 1 are fixed cells, so they keep the Aqua colour whatever the row and mode.
        QTest::newRow("response time") << false << 3 << 0 << Background::Aqua << false;
        QTest::newRow("red address, not selected") << false << 2 << 2 << Background::Base << true;
        QTest::newRow("black address") << false << 3 << 2 << Background::Base << false;
        QTest::newRow("selected cell") << false << 2 << 3 << Background::Highlight << false;
        // While running, all of row 2 is highlighted, and the Red tag is not drawn as red text
        // over the highlight. When stopped, only cell 2,3 is highlighted.
        QTest::newRow("red address in the selected row")
            << true << 2 << 2 << Background::Highlight << false;
        QTest::newRow("tries in the selected row") << true << 2 << 6 << Background::Highlight << false;
        QTest::newRow("date in the selected row") << true << 2 << 1 << Background::Aqua << false;
        QTest::newRow("next row while running") << true << 3 << 3 << Background::Base << false;
    }

    void cellsAreDrawnInTheirColours()
    {
        QFETCH(bool, running);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(Background, background);
        QFETCH(bool, redText);
        grid_->SetRunning(running);
        grid_->SetCurrentCell(2, 3);

        const QImage image = grid_->grab().toImage();
        const QRect cell = grid_->CellRect(row, col);
        const QColor expected = background == Background::Aqua ? GridDelegate::FixedCellColor()
                                : background == Background::Highlight
                                    ? grid_->palette().color(QPalette::Highlight)
                                    : grid_->palette().color(QPalette::Base);
        // The pixel two inside the lower-right corner is checked rather than the centre, where
        // text could cover it.
        QCOMPARE(image.pixelColor(cell.right() - 2, cell.bottom() - 2), expected);
        // Any reddish pixel at all in the cell counts as red text.
        QCOMPARE(CountReddish(image, cell) > 0, redText);
    }

    // A long IPv6 address fills the cell's two lines; an IPv4 one stays on its first.
    void aLongAddressIsShownWholeOnTwoLines()
    {
        table_->SetText(MonitorTable::AddressCol, 3, "fd00:1234:5678:9abc:def0:1234:5678:9abc");
        // Moving the current cell to row 1 leaves rows 3 and 4 unselected, so their ink is plain
        // text on Base.
        grid_->SetCurrentCell(1, MonitorTable::LocationCol);
        const QImage image = grid_->grab().toImage();
        auto inkRows = [&](int row) {
            const QRect cell = grid_->CellRect(row, MonitorTable::AddressCol);
            int lower = 0, right = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (image.pixelColor(x, y).lightness() < 100) {
                        lower += y > cell.center().y() + 2;
                        right += x > cell.right() - 20;
                    }
            return std::pair{lower, right};
        };
        const auto [longLower, longRight] = inkRows(3);
        QVERIFY(longLower > 20);   // a second line of text
        QVERIFY(longRight > 0);    // the first line runs to the cell's end
        QCOMPARE(inkRows(4).first, 0);
    }

    void fixedCellsStayInSightWhileScrolling()
    {
        grid_->resize(600, 300);  // narrower than the columns: it scrolls sideways too
        // Moving to row 400 scrolls the grid both down and sideways. The loop then checks that
        // caption cells and the row-400 cell of column 1 are still in view and still Aqua.
        grid_->SetCurrentCell(400, MonitorTable::TriesCol);
        const QImage image = grid_->grab().toImage();
        for (auto [row, col] : {std::pair{0, 0}, std::pair{0, int(MonitorTable::TriesCol)}, std::pair{400, 1}}) {
            const QRect cell = grid_->CellRect(row, col);
            // The viewport's rectangle is widened 200 pixels to the left and 30 upward, so cells
            // drawn in the fixed strips beside or above it still count as in sight.
            QVERIFY2(grid_->viewport()->geometry().adjusted(-200, -30, 0, 0).contains(cell.center()),
                     qPrintable(QStringLiteral("cell %1,%2").arg(row).arg(col)));
            QCOMPARE(image.pixelColor(cell.right() - 2, cell.bottom() - 2), GridDelegate::FixedCellColor());
        }
        QVERIFY(grid_->viewport()->geometry().contains(grid_->CellRect(400, MonitorTable::TriesCol).center()));
    }

    void stoppedGridEditsOrdinaryCellsKeyByKey()
    {
        grid_->SetCurrentCell(4, MonitorTable::LocationCol);
        // F2 opens the cell's editor, and it becomes the focus widget.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClicks(editor, "big ");
        // The table has every keystroke while the editor is still open.
        QCOMPARE(table_->Text(MonitorTable::LocationCol, 4), std::string("big rack 4"));
        QCOMPARE(editor->text(), QStringLiteral("big rack 4"));

        // A change of the table shows in the open editor.
        table_->SetText(MonitorTable::LocationCol, 4, "");
        QCOMPARE(editor->text(), QString());
    }

    void typingOverwritesTheCurrentCell()
    {
        grid_->SetCurrentCell(3, MonitorTable::AddressCol);
        Type(QStringLiteral("host7"));
        QCOMPARE(table_->Text(MonitorTable::AddressCol, 3), std::string("host7"));
    }

    void runningGridEditsNothing()
    {
        grid_->SetRunning(true);
        grid_->SetCurrentCell(3, MonitorTable::AddressCol);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        Type(QStringLiteral("x"));
        // The focus stays on the grid itself, which shows that neither F2 nor the typed key opened
        // an editor.
        QCOMPARE(QApplication::focusWidget(), grid_.get());
        QCOMPARE(table_->Text(MonitorTable::AddressCol, 3), std::string("10.0.0.3"));
    }

    void startingClosesAnOpenEditorKeepingItsText()
    {
        grid_->SetCurrentCell(1, MonitorTable::CommentCol);
        // Typing "core" into the cell opens an editor that is still open when SetRunning is
        // called.
        Type(QStringLiteral("core"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        grid_->SetRunning(true);
        // The editor may be removed only after control returns to the event loop, so the count is
        // retried.
        QTRY_COMPARE(grid_->findChildren<QLineEdit*>().size(), 0);
        QCOMPARE(table_->Text(MonitorTable::CommentCol, 1), std::string("core"));
    }

    void keysNeverReachTheFixedColumns()
    {
        grid_->SetCurrentCell(3, MonitorTable::AddressCol);
        // From the address column, neither Left nor Home moves into the fixed columns before it.
        QTest::keyClick(grid_.get(), Qt::Key_Left);
        QTest::keyClick(grid_.get(), Qt::Key_Home);
        QCOMPARE(grid_->currentIndex().column(), int(MonitorTable::AddressCol));
    }

    void doubleClickAnywhereIsReportedAndEditsNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("caption") << 0 << 3;
        QTest::newRow("date") << 2 << 1;
        QTest::newRow("selected address") << 2 << 2;
    }

    void doubleClickAnywhereIsReportedAndEditsNothing()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        grid_->SetCurrentCell(2, 2);
        QSignalSpy spy(grid_.get(), &MonitorGrid::doubleClickedAnywhere);
        const QPoint pos = grid_->CellRect(row, col).center();
        // childAt finds the widget actually under the point, a header or the viewport, so the
        // clicks go where a person's would.
        QWidget* target = grid_->childAt(pos);
        QVERIFY(target);
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(grid_.get(), pos));
        QCOMPARE(spy.count(), 1);
        // Waiting past the double-click interval gives any delayed editor time to open before the
        // check that none did.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QCOMPARE(grid_->findChildren<QLineEdit*>().size(), 0);
    }

    void gridShowsItsHintOverEveryCell()
    {
        const QPoint pos = grid_->visualRect(model_->index(3, 4)).center();
        QHelpEvent help(QEvent::ToolTip, pos, grid_->viewport()->mapToGlobal(pos));
        // The event goes to the viewport, because visualRect gives viewport coordinates.
        QApplication::sendEvent(grid_->viewport(), &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("Double-click for history"));
    }

    // Row 1 has been probed: answers of 2 to 40 ms and a failure as the
    // 5th of 8 probes; rows 2 to 4 never.
    void responseTimeOfAProbedHostShowsItsTrend()
    {
        // Each -1 becomes a default ProbeOutcome, which is a failure. The seven answers sorted are
        // 2, 2, 3, 4, 5, 10 and 40, giving min 2, median 4 and max 40.
        for (int ms : {2, 10, 40, 3, -1, 4, 5, 2})
            table_->RecordOutcome(1, ms < 0 ? vigil::ProbeOutcome{} : vigil::ProbeOutcome{true, std::uint32_t(ms)});
        vigil::TrendTip* tip = grid_->Trend()->Tip();
        QVERIFY(!tip->isVisible());

        HintOver(1, MonitorTable::TimeCol);
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->FiguresText(), QStringLiteral("min 2 ms, median 4 ms, max 40 ms; 7 of 8 answered"));
        const QImage picture = tip->grab().toImage();
        // The eight outcomes fill the last eight of Capacity slots, and the failure is the fifth
        // of them, at index 4.
        const int failureSlot = vigil::RecentOutcomes::Capacity - 8 + 4;
        // The strip is 3 pixels wide around the slot's x and the graph's height; a red mark there
        // covering half the height shows the failure.
        const QRect failureColumn(tip->SlotX(failureSlot) - 1, vigil::TrendTip::Margin, 3, vigil::TrendTip::GraphHeight);
        QVERIFY(CountReddish(picture, failureColumn) >= vigil::TrendTip::GraphHeight / 2);
        // Two slots earlier lies an answered probe, and no pixel in its column, top to bottom, is
        // red.
        const QRect answered(tip->SlotX(failureSlot - 2) - 1, 0, 3, picture.height());
        QCOMPARE(CountReddish(picture, answered), 0);

        HintOver(2, MonitorTable::TimeCol);
        QVERIFY(!tip->isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Double-click for history"));  // an unprobed host keeps the hint
    }

    void trendFiguresText_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("text");
        // With no answers the minimum, median and maximum are empty, and the text gives only the
        // count answered. The halves case shows 1.5 with its fraction and the whole numbers
        // without one.
        vigil::TrendFigures failures{3, 0, {}, {}, {}};
        vigil::TrendFigures halves{2, 2, 1, 1.5, 2};
        QTest::newRow("failures only") << QStringLiteral("0 of 3 answered") << vigil::TrendFiguresText(failures);
        QTest::newRow("half a millisecond")
            << QStringLiteral("min 1 ms, median 1.5 ms, max 2 ms; 2 of 2 answered") << vigil::TrendFiguresText(halves);
    }

    void trendFiguresText()
    {
        QFETCH(QString, expected);
        QFETCH(QString, text);
        QCOMPARE(text, expected);
    }

private:
    // Rests the mouse on the cell: the hint event reaches the view that draws it.
    void HintOver(int row, int col)
    {
        // childAt and mapFrom give the widget under the cell and the point within it, the target
        // that really draws the cell.
        const QPoint pos = grid_->CellRect(row, col).center();
        QWidget* target = grid_->childAt(pos);
        QVERIFY(target);
        const QPoint local = target->mapFrom(grid_.get(), pos);
        QHelpEvent help(QEvent::ToolTip, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &help);
    }

    // Both edges of the rectangle are counted, since right() and bottom() are the last pixels
    // inside it.
    static int CountReddish(const QImage& image, const QRect& cell)
    {
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += IsReddish(image.pixelColor(x, y));
        return count;
    }

    std::unique_ptr<MonitorTable> table_;
    std::unique_ptr<MonitorTableModel> model_;
    std::unique_ptr<MonitorGrid> grid_;
};

VIGIL_QT_TEST_MAIN(MonitorGridTest)
#include "MonitorGridTest.moc"
