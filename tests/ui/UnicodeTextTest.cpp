/*
 * Checks that non-ASCII text survives the program's files. Text typed into grid cells and into the
 * history box must come back as the same characters after Exit writes Vigil.lst and Vigil.his and
 * a fresh harness reads them. Single-byte text in older files must show its letters, and a date
 * from the Now hook must reach the history window and file as UTF-8. Input is sent as input-method
 * commits because key clicks cannot produce these characters.
 */
#include "VigilHarness.h"

#include "Common/Utf8Text.h"
#include "History/Window/THistoryFrm.h"
#include "MainForm/HostListFile.h"
#include "MainForm/Window/MonitorGrid.h"

#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>

using vigil::MonitorTable;
using namespace vigil::test;

namespace {

// What an input method delivers for text the keyboard has no key for.
void TypeText(QWidget* widget, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    // The commit string is inserted as composed text, which QTest::keyClicks cannot do for
    // characters that have no key.
    QApplication::sendEvent(widget, &event);
}

void TypeIntoCell(VigilHarness& vigil, int row, int col, const QString& text)
{
    vigil.ClickCell(row, col);
    vigil::MonitorGrid* grid = vigil.Main().Grid();
    QTest::keyClick(grid, Qt::Key_F2);
    // A change of focus away from the grid shows that the editor has opened, so typing waits for
    // it.
    QTRY_VERIFY(QApplication::focusWidget() != grid);
    TypeText(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter closes the editor on a queued call, as a person's next click would find it.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
}

struct Typed {
    int col;
    QString text;
};

const Typed Cells[] = {
    {Address, QStringLiteral("сервер1.москва.рф")},  // 30 bytes: "м" would span bytes 15 and 16
    {Location, QStringLiteral("Москва café")},
    {MonitorTable::DescriptionCol, QStringLiteral("東京 サーバー室")},
    {Comment, QStringLiteral("🖥 стойка 3 ✓ 東")},
};

const QString Remark = QStringLiteral("Замечание: 東京 🖥");

// 2026年12月15日 08時25分06秒, as the date and time of a ja_JP locale
const char* const JapaneseNow = "2026\xe5\xb9\xb4" "12\xe6\x9c\x88" "15\xe6\x97\xa5 08\xe6\x99\x82"
                                "25\xe5\x88\x86" "06\xe7\xa7\x92";

// Reads the model's display value rather than the MonitorTable, so the check covers what the grid
// shows.
QString Shown(VigilHarness& vigil, int row, int col)
{
    return vigil.Main().Grid()->model()->index(row, col).data().toString();
}

}  // namespace

class UnicodeTextTest : public QObject {
    Q_OBJECT

private slots:
    void typedTextSurvivesExitAndARestart()
    {
        std::string list, history;
        {
            VigilHarness vigil;
            vigil.Show();
            for (const Typed& cell : Cells) {
                TypeIntoCell(vigil, 1, cell.col, cell.text);
                QTRY_COMPARE(Shown(vigil, 1, cell.col), cell.text);
            }
            vigil.Windows().HistoryFrm.show();
            vigil.Windows().HistoryFrm.History()->setFocus();
            TypeText(vigil.Windows().HistoryFrm.History(), Remark);
            // Exit must end the event loop with code 0; the files are read while the harness
            // lives, because its directory goes with it.
            QCOMPARE(vigil.RunEventLoop([&] { vigil.Click("Exit"); }), 0);
            list = vigil.File("Vigil.lst");
            history = vigil.File("Vigil.his");
        }
        // In the files: UTF-8, the address record cut before a whole character.
        QVERIFY(vigil::Utf8::IsValid(history));
        // The typed remark is the file's first line, ended by CRLF.
        QVERIFY(history.starts_with(Remark.toUtf8().toStdString() + "\r\n"));
        // This record is 16 bytes: a length byte of 14 and then the address cut to 14 bytes, which
        // stops before the two-byte character at bytes 15 and 16.
        const std::string address = list.substr(29, 16);
        QCOMPARE(int(address[0]), 14);
        QCOMPARE(address.substr(1, 14), Cells[0].text.toUtf8().toStdString().substr(0, 14));
        MonitorTable saved;
        // Decoding must still give every typed text back whole as UTF-8, the address included.
        vigil::HostList::Decode(saved, list);
        for (const Typed& cell : Cells) QCOMPARE(saved.Text(cell.col, 1), cell.text.toUtf8().toStdString());

        VigilHarness again;
        // The second harness has a directory of its own; the saved bytes are written there before
        // Show, so start-up loads them.
        WriteFile((again.Dir() / "Vigil.lst").string(), list);
        WriteFile((again.Dir() / "Vigil.his").string(), history);
        again.Show();
        for (const Typed& cell : Cells) QCOMPARE(Shown(again, 1, cell.col), cell.text);
        // The file's CRLF appears as a plain newline in the widget.
        QVERIFY(again.Windows().HistoryFrm.History()->toPlainText().startsWith(Remark + "\n"));
    }

    void windows1252FilesShowTheirLetters()
    {
        VigilHarness vigil;
        // The location bytes are not valid UTF-8; the expected text below shows them read as
        // Windows-1252.
        vigil.WriteHostList({{1, "10.0.0.1", "Caf\xe9 \x80"}});
        WriteFile((vigil.Dir() / "Vigil.his").string(), "12.05.2024 10:00:00 No response from S\xfc" "d\r\n");
        vigil.Show();
        QCOMPARE(Shown(vigil, 1, Location), QStringLiteral("Café €"));
        QCOMPARE(vigil.Windows().HistoryFrm.History()->toPlainText(),
                 QStringLiteral("12.05.2024 10:00:00 No response from Süd\n"));
    }

    void aJapaneseDateShowsAndIsSavedAsUtf8()
    {
        VigilHarness vigil;
        vigil.WriteHostList({{1, "10.0.0.1"}});
        vigil.Show();
        // Replaces the harness's fixed clock, so the start line carries the multibyte date.
        vigil.Main().Monitor().Now = [] { return std::string(JapaneseNow); };
        vigil.ClickStart();
        const QString line = QString::fromUtf8(JapaneseNow) + " Vigil started\n";
        QTRY_COMPARE(vigil.Windows().HistoryFrm.History()->toPlainText(), line);
        // The file keeps the date's bytes unchanged and ends the line with CRLF, while the window
        // shows "\n".
        QCOMPARE(vigil.File("Vigil.his"), std::string(JapaneseNow) + " Vigil started\r\n");
    }
};

VIGIL_WINDOWS_TEST_MAIN(UnicodeTextTest)
#include "UnicodeTextTest.moc"
