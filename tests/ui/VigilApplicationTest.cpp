#include "MainForm/Window/VigilApplication.h"

#include "Common/Errors.h"
#include "MessageBoxAnswer.h"
#include "WindowTestMain.h"

#include <QPushButton>
#include <QTest>

#include <functional>

using vigil::test::AnswerNextBox;
using vigil::test::SeenBox;

namespace {

// A window whose show handler fails halfway.
class FailingShowWidget : public QWidget {
public:
    int stepsDone = 0;

protected:
    void showEvent(QShowEvent*) override
    {
        ++stepsDone;
        throw vigil::Error("'abc' is not a valid integer value");
    }
};

}  // namespace

class VigilApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void errorFromAClickIsShownAndTheProgramCarriesOn()
    {
        QPushButton button(QStringLiteral("Save"));
        int started = 0;
        int finished = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++started;
            throw vigil::IoError(vigil::IoError::DiskFull);
            ++finished;
        });
        button.show();

        for (int click = 1; click <= 2; ++click) {
            SeenBox seen;
            AnswerNextBox(&seen, QMessageBox::Ok);
            QTest::mouseClick(&button, Qt::LeftButton);
            QVERIFY(seen.seen);
            QCOMPARE(seen.title, QStringLiteral("Vigil"));
            QCOMPARE(seen.text, QStringLiteral("Disk full."));
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(started, click);
        }
        QCOMPARE(finished, 0);
    }

    void errorFromATimerTickIsShown()
    {
        SeenBox seen;
        AnswerNextBox(&seen, QMessageBox::Ok);
        QTimer::singleShot(0, [] { throw vigil::Error("Stream write error."); });
        QTRY_VERIFY(seen.seen);
        QCOMPARE(seen.text, QStringLiteral("Stream write error."));
    }

    void windowWhoseShowHandlerFailsIsShownAllTheSame()
    {
        FailingShowWidget window;
        SeenBox seen;
        AnswerNextBox(&seen, QMessageBox::Ok);
        window.show();
        QVERIFY(seen.seen);
        QCOMPARE(seen.text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(window.stepsDone, 1);
        QVERIFY(window.isVisible());
    }

    // FatalError has cut the message already (its own test covers that);
    // the box shows what it is given, letter for letter.
    void fatalBoxOffersOkAndCancelWithTheMessageGiven()
    {
        SeenBox seen;
        AnswerNextBox(&seen, QMessageBox::Cancel);
        vigil::ShowIcmpErrorBox("Error Initializing WinSock Stat: \xe6\x9d\xb1" + std::string(220, '7'));
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("ICMP ERROR"));
        QCOMPARE(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(seen.text, QStringLiteral("Error Initializing WinSock Stat: \u6771") + QString(220, u'7'));
    }
};

int main(int argc, char** argv)
{
    vigil::VigilApplication app(argc, argv);
    VigilApplicationTest test;
    return vigil::test::RunWindowTest(test, argc, argv);
}

#include "VigilApplicationTest.moc"
