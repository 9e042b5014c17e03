#include "WindowTestMain.h"

#include "Desktop/DesktopNotifier.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace vigil::test {
namespace {

QtMessageHandler testLog = nullptr;
std::atomic<int> qtWarnings{0};

// What the test bench says of itself, not of the program: the offscreen
// platform has no window manager to take size hints or raise windows, and
// Qt Test's simulated click reports a release that a closed window or an
// error box took from the button.
bool TestBenchRemark(const QString& message)
{
    return message.startsWith(QLatin1String("This plugin does not support ")) ||
           message.endsWith(QLatin1String("\" not accepted by receiving widget"));
}

// The program's one line where no desktop runs to show notifications, as on
// the machine of the tests; the notification test checks that line itself.
bool NoDesktopNotice(const QString& message)
{
    return message.startsWith(QLatin1String(NoNotificationsPrefix));
}

void FailOnQtWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (TestBenchRemark(message) || NoDesktopNotice(message)) return;
    testLog(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg) return;
    ++qtWarnings;
    const bool inTestFunction = QTest::currentTestFunction() && QThread::currentThread() == qApp->thread();
    if (inTestFunction)
        QTest::qFail(qPrintable("Qt warned: " + message), context.file ? context.file : __FILE__, context.line);
}

}  // namespace

int RunWindowTest(QObject& test, int argc, char** argv)
{
    // After qInit, which puts the test log's own handler in place.
    QTest::qInit(&test, argc, argv);
    testLog = qInstallMessageHandler(FailOnQtWarning);
    int status = QTest::qRun();
    qInstallMessageHandler(testLog);
    QTest::qCleanup();
    if (qtWarnings > 0) {
        std::fprintf(stderr, "FAIL: Qt printed %d warning(s)\n", qtWarnings.load());
        if (status == 0) status = 1;
    }
    return status;
}

}  // namespace vigil::test
