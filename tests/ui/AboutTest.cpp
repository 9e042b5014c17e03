/*
 * Checks the about box: the help text's layout of eighteen carriage-return-ended lines, that
 * resting the mouse on any part but the picture shows that text, that OK closes the box and a
 * reopened box keeps its hint, the fifty-second tooltip duration and the scaled picture. HintOver
 * drives a real tooltip event, so each check sees what a user would.
 */
#include "WindowTestMain.h"

#include "About/HelpText.h"
#include "About/Window/TAboutFrm.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <algorithm>

using vigil::TAboutFrm;

namespace {

// The picture label's own tooltip, which replaces the help text over it.
const QString PictureHint = QStringLiteral("Me, before I started working with networks and systems...");

QStringList HelpLines()
{
    // The text ends with a carriage return, so splitting yields an empty last part; 18 returns
    // give 19 parts and 18 lines.
    QStringList lines = QString::fromLatin1(vigil::HelpText()).split(QLatin1Char('\r'));
    lines.removeLast();  // after the final carriage return
    return lines;
}

// The tooltip that resting the mouse on the widget brings up.
QString HintOver(QWidget* widget)
{
    // Hiding first keeps an earlier tooltip from being read back as this widget's.
    QToolTip::hideText();
    const QPoint pos = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::text();
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    void helpTextIsEighteenLinesEndedByCarriageReturns()
    {
        const std::string text = vigil::HelpText();
        QCOMPARE(std::count(text.begin(), text.end(), '\r'), 18);
        QCOMPARE(text.back(), '\r');
        QCOMPARE(text.find('\n'), std::string::npos);

        const QStringList lines = HelpLines();
        QCOMPARE(lines.size(), 18);
        // Line numbers here count from one.
        for (int line : {2, 8, 14}) QCOMPARE(lines[line - 1], QString());
        for (const QString& line : lines)
            QVERIFY(line.isEmpty() || line.startsWith(QLatin1Char(' ')));
        QCOMPARE(lines[0], QStringLiteral(" Hi, "));
        QCOMPARE(lines[4], QStringLiteral(" monitoring them \"being alive\"."));
        QVERIFY(lines[9].endsWith(QStringLiteral("and ")));
        QCOMPARE(lines[17], QStringLiteral(" always do so :)"));
    }

    void helpTextIsTheHintOfAllButThePicture()
    {
        TAboutFrm about;
        QCOMPARE(HintOver(&about), QString());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.Hint(), QString::fromLatin1(vigil::HelpText()));

        // Each carriage return is shown as a newline, the final one kept as a trailing newline.
        const QString shown = HelpLines().join(QLatin1Char('\n')) + QLatin1Char('\n');
        for (const char* name : {"title", "okButton", "frame"})
            QCOMPARE(HintOver(about.findChild<QWidget*>(QLatin1String(name))), shown);
        QCOMPARE(HintOver(&about), shown);
        QCOMPARE(HintOver(about.findChild<QLabel*>(QStringLiteral("picture"))), PictureHint);
    }

    void okClosesAndAReopenedBoxShowsTheSameHint()
    {
        TAboutFrm about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QString first = about.toolTip();
        QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QVERIFY(!about.isVisible());
        about.show();
        QCOMPARE(about.toolTip(), first);
        QCOMPARE(about.Hint(), QString::fromLatin1(vigil::HelpText()));
    }

    void hintsStayUpFiftySeconds()
    {
        TAboutFrm about;
        QCOMPARE(about.toolTipDuration(), 50000);
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("picture"))->toolTipDuration(), 50000);
    }

    void pictureIsStretchedIntoItsBox()
    {
        TAboutFrm about;
        const auto* image = about.findChild<QLabel*>(QStringLiteral("picture"));
        QCOMPARE(image->pixmap().size(), QSize(149, 115));
        // The 149 by 115 pixmap is drawn into a 78 by 59 label.
        QCOMPARE(image->size(), QSize(78, 59));
        QVERIFY(image->hasScaledContents());
    }
};

VIGIL_QT_TEST_MAIN(AboutTest)
#include "AboutTest.moc"
