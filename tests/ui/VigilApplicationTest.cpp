#include "Program/VigilApplication.h"

#include "Common/Errors.h"
#include "Common/Window/MessageBoxes.h"
#include "MessageBoxAnswer.h"
#include "WindowTestMain.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using vigil::test::AnswerNextBox;
using vigil::test::SeenBox;

namespace {

// An event handler that calls failing logic through the program's wrapper
// and counts its steps before and after it.
struct Handler {
    std::string message;
    int started = 0;
    int returned = 0;

    void Run()
    {
        vigil::CatchAndReport([this] {
            ++started;
            throw vigil::IoError(vigil::IoError::DiskFull, message);
        });
        ++returned;
    }
};

// A window whose show handler fails halfway.
class FailingShowWidget : public QWidget {
public:
    explicit FailingShowWidget(Handler& handler) : handler_(handler) {}

protected:
    void showEvent(QShowEvent*) override { handler_.Run(); }

private:
    Handler& handler_;
};

enum class Source { Click, TimerTick, ShowEvent };

int ErrorsPastHandlers()
{
    return static_cast<vigil::VigilApplication*>(qApp)->ErrorsPastHandlers();
}

// The program's own warnings are noted; Qt's go on to the test's handler.
QStringList warnings;
QtMessageHandler testHandler = nullptr;

void NoteWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Vigil: ")))
        warnings << message;
    else
        testHandler(type, context, message);
}

}  // namespace

Q_DECLARE_METATYPE(Source)

class VigilApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void anErrorIsShownOnceItsHandlerHasReturned_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("click") << Source::Click << "Disk full" << "Disk full.";
        QTest::newRow("timer tick") << Source::TimerTick << "Stream write error." << "Stream write error.";
        QTest::newRow("show event") << Source::ShowEvent << "'abc' is not a valid integer value"
                                    << "'abc' is not a valid integer value.";
    }

    // The handler ends at the error, finishes its own bookkeeping, and the
    // box comes from the event loop after it; no error crosses Qt's code,
    // and the program carries on.
    void anErrorIsShownOnceItsHandlerHasReturned()
    {
        QFETCH(Source, source);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        Handler handler{message.toStdString()};
        QPushButton button(QStringLiteral("Save"));
        connect(&button, &QPushButton::clicked, [&] { handler.Run(); });
        button.show();
        FailingShowWidget window(handler);
        const int pastBefore = ErrorsPastHandlers();

        for (int time = 1; time <= 2; ++time) {
            SeenBox seen;
            int returnedWhenShown = -1;
            AnswerNextBox(&seen, QMessageBox::Ok, [&] { returnedWhenShown = handler.returned; });
            Trigger(source, handler, button, window);
            QTRY_VERIFY(seen.seen);
            QCOMPARE(returnedWhenShown, time);
            QCOMPARE(seen.title, QStringLiteral("Vigil"));
            QCOMPARE(seen.text, shown);
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(handler.started, time);
        }
        if (source == Source::ShowEvent) QVERIFY(window.isVisible());
        QCOMPARE(ErrorsPastHandlers(), pastBefore);
    }

    // An error that leaves its handler all the same is caught last: still
    // shown in its box, but counted and named in a warning.
    void anErrorPastItsHandlerIsCaughtLastAndCounted()
    {
        const int pastBefore = ErrorsPastHandlers();
        SeenBox seen;
        AnswerNextBox(&seen, QMessageBox::Ok);
        warnings.clear();
        testHandler = qInstallMessageHandler(NoteWarning);
        QTimer::singleShot(0, [] { throw vigil::Error("Stream write error"); });
        QTRY_COMPARE(ErrorsPastHandlers(), pastBefore + 1);
        qInstallMessageHandler(testHandler);
        QCOMPARE(warnings, QStringList{"Vigil: an error left its event handler: Stream write error"});
        QTRY_VERIFY(seen.seen);
        QCOMPARE(seen.text, QStringLiteral("Stream write error."));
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

private:
    static void Trigger(Source source, Handler& handler, QPushButton& button, QWidget& window)
    {
        switch (source) {
        case Source::Click: QTest::mouseClick(&button, Qt::LeftButton); break;
        case Source::TimerTick: QTimer::singleShot(0, [&handler] { handler.Run(); }); break;
        case Source::ShowEvent:
            window.hide();
            window.show();
            break;
        }
    }
};

int main(int argc, char** argv)
{
    vigil::VigilApplication app(argc, argv);
    VigilApplicationTest test;
    return vigil::test::RunWindowTest(test, argc, argv);
}

#include "VigilApplicationTest.moc"
