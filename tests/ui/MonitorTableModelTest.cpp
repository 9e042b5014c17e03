/*
 * Checks MonitorTableModel as a view sees the MonitorTable it wraps: which cells accept selection
 * and edits, how texts cross between UTF-8 std::string and QString, how a cell's tag becomes its
 * text colour, and that changes made to the table itself reach the view as dataChanged. The model
 * reads and writes table_ directly, so each check looks at one side after acting on the other. The
 * table is addressed column first, the model index row first.
 */
#include "WindowTestMain.h"

#include "MainForm/Window/MonitorTableModel.h"

#include <QColor>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

using vigil::MonitorTable;
using vigil::MonitorTableModel;

class MonitorTableModelTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test function, so every case starts from an empty table with only the
        // caption row written.
        table_ = MonitorTable();
        table_.WriteCaptions();
    }

    void fixedCellsAreNeverSelectedOrEdited_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("canEdit");
        // Row 0 holds the captions, and the response time and date columns are never selectable;
        // while the model is not editable the comment cell stays selectable but takes no edit.
        QTest::newRow("caption, stopped") << 0 << 2 << true << false << false;
        QTest::newRow("response time, stopped") << 5 << 0 << true << false << false;
        QTest::newRow("date, stopped") << 5 << 1 << true << false << false;
        QTest::newRow("first address, stopped") << 1 << 2 << true << true << true;
        QTest::newRow("last tries, stopped") << 499 << 6 << true << true << true;
        QTest::newRow("comment, running") << 5 << 5 << false << true << false;
        QTest::newRow("date, running") << 5 << 1 << false << false << false;
    }

    void fixedCellsAreNeverSelectedOrEdited()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(bool, editable);
        QFETCH(bool, selectable);
        QFETCH(bool, canEdit);
        MonitorTableModel model(table_);
        model.SetEditable(editable);
        const Qt::ItemFlags flags = model.flags(model.index(row, col));
        QCOMPARE(bool(flags & Qt::ItemIsSelectable), selectable);
        QCOMPARE(bool(flags & Qt::ItemIsEditable), canEdit);

        // A refused setData must leave the cell as it was, so its text is read before the attempt.
        const std::string before = table_.Text(col, row);
        QCOMPARE(model.setData(model.index(row, col), QStringLiteral("typed")), canEdit);
        QCOMPARE(table_.Text(col, row), canEdit ? std::string("typed") : before);
    }

    void textsAreUtf8()
    {
        MonitorTableModel model(table_);
        table_.SetText(MonitorTable::LocationCol, 3, "Z\xC3\xBCrich \xD0\x9C");
        QCOMPARE(model.index(3, 3).data().toString(), QStringLiteral("Zürich М"));

        // The model writes UTF-8 back, including a character outside the Basic Multilingual Plane.
        QVERIFY(model.setData(model.index(4, 3), QStringLiteral("Café 5 € 東 🖥")));
        QCOMPARE(table_.Text(MonitorTable::LocationCol, 4),
                 std::string("Caf\xC3\xA9 5 \xE2\x82\xAC \xE6\x9D\xB1 \xF0\x9F\x96\xA5"));
    }

    void colorTagIsRedGreenBlueFromTheLowByte()
    {
        MonitorTableModel model(table_);
        table_.SetTag(MonitorTable::AddressCol, 2, MonitorTable::Red);
        // Colours are read from the low byte upward: 0x00FF8000 gives red 0x00, green 0x80 = 128,
        // blue 0xFF = 255. Row 4 has no tag and shows black.
        table_.SetTag(MonitorTable::AddressCol, 3, 0x00FF8000);
        QCOMPARE(model.index(2, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(model.index(3, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 255));
        QCOMPARE(model.index(4, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    }

    void tableChangesReachTheView()
    {
        MonitorTableModel model(table_);
        QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);

        table_.SetText(MonitorTable::CommentCol, 7, "rack 3");
        // One SetText gives one dataChanged whose top-left and bottom-right are the same cell, row
        // 7 of comment column 5.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toModelIndex(), model.index(7, 5));
        QCOMPARE(spy.at(0).at(1).toModelIndex(), model.index(7, 5));

        table_.ClearStringGrid();
        // ClearStringGrid gives a single signal spanning the whole grid, from (0, 0) to (499, 6).
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(spy.at(1).at(1).toModelIndex(), model.index(499, 6));
    }

private:
    MonitorTable table_;
};

VIGIL_QT_TEST_MAIN(MonitorTableModelTest)
#include "MonitorTableModelTest.moc"
