/*
 * Tests the find dialog on its own, without the main window. Execute returns at once here, since
 * init then waits for the window to be exposed. A signal spy on find counts requests and carries
 * their text, while the error box is caught by AnswerNextBox and its title, text, icon and buttons
 * are read back. Buttons are found by caption with the mnemonic ampersand removed.
 */
#include "WindowTestMain.h"

#include "Common/Window/MessageBoxes.h"
#include "MainForm/Window/TFindDlg.h"

#include "MessageBoxAnswer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

using vigil::TFindDlg;
using vigil::test::AnswerNextBox;
using vigil::test::SeenBox;

class FindDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dialog_ = std::make_unique<TFindDlg>();
        // The dialog is shown without blocking, so each test acts on it directly.
        dialog_->Execute();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    void cleanup() { dialog_.reset(); }

    // Two clicks and a Return are three requests, each carrying the typed text, and none of them
    // closes the dialog.
    void eachRequestSendsTheTextAndTheDialogStaysOpen()
    {
        QSignalSpy spy(dialog_.get(), &TFindDlg::find);
        QTest::keyClicks(Edit(), "Server");
        QTest::mouseClick(Button("Find Next"), Qt::LeftButton);
        QTest::mouseClick(Button("Find Next"), Qt::LeftButton);
        QTest::keyClick(Edit(), Qt::Key_Return);
        QCOMPARE(spy.count(), 3);
        for (const auto& request : spy)
            QCOMPARE(request.at(0).toString(), QStringLiteral("Server"));
        QVERIFY(dialog_->isVisible());
        QCOMPARE(dialog_->FindText(), QStringLiteral("Server"));
    }

    void anEmptyTextCannotBeSent()
    {
        QSignalSpy spy(dialog_.get(), &TFindDlg::find);
        QTest::mouseClick(Button("Find Next"), Qt::LeftButton);
        QTest::keyClick(Edit(), Qt::Key_Return);
        // Typing a letter and deleting it leaves the box empty again, so Return still sends
        // nothing.
        QTest::keyClicks(Edit(), "a");
        QTest::keyClick(Edit(), Qt::Key_Backspace);
        QTest::keyClick(Edit(), Qt::Key_Return);
        QCOMPARE(spy.count(), 0);
    }

    void cancelClosesTheDialog()
    {
        QTest::mouseClick(Button("Cancel"), Qt::LeftButton);
        QVERIFY(!dialog_->isVisible());
    }

    void aMissIsShownInAnErrorBoxWithOk()
    {
        SeenBox seen;
        AnswerNextBox(&seen, QMessageBox::Ok);
        // The box is shown on the dialog as parent and answered with OK by the hook set just
        // above.
        vigil::ShowFindMessageBox(dialog_.get(), "Could not find \"SERVER\"");
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("Could not find \"SERVER\""));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

private:
    // The first line edit found among the dialog's children.
    QLineEdit* Edit() const { return dialog_->findChild<QLineEdit*>(); }

    // Compares captions with ampersands removed, so "&Cancel" matches "Cancel"; returns nullptr
    // when no button matches.
    QPushButton* Button(const QString& caption) const
    {
        for (auto* button : dialog_->findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == caption) return button;
        return nullptr;
    }

    std::unique_ptr<TFindDlg> dialog_;
};

VIGIL_QT_TEST_MAIN(FindDialogTest)
#include "FindDialogTest.moc"
